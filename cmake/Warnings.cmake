# life_warnings: the warnings every target of the project is built with. An interface library,
# so that code built outside the project (GoogleTest, system headers) keeps its own.
add_library(life_warnings INTERFACE)
target_compile_options(life_warnings INTERFACE -Wall -Wextra -Wshadow -Wmissing-declarations)
