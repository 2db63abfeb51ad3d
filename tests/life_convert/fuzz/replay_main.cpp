// replay_main.cpp: runs the fuzz harness on files without libFuzzer, so the
// normal build compiles it and the test suite replays the committed corpus
// (under the sanitizers too). Each argument is a file or a folder of files.
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

static void replayFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

int main(int argc, char** argv)
{
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        DIR* folder = opendir(path.c_str());
        if (folder == nullptr) {
            replayFile(path);
            ++replayed;
            continue;
        }
        while (const dirent* entry = readdir(folder)) {
            if (entry->d_name[0] != '.') {
                replayFile(path + "/" + entry->d_name);
                ++replayed;
            }
        }
        closedir(folder);
    }
    std::printf("replayed %d inputs\n", replayed);
    return replayed > 0 ? 0 : 1;
}
