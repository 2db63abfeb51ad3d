// legend: the legend's box on the game background and the images' sizes it is placed for.
#include "legend.h"

const int backgroundImageWidth = 1920;
const int backgroundImageHeight = 1080;
const int columnImageWidth = 150;

const int legendLeft = 214;
const int legendTop = 430;
const int legendWidth = 144;
const int legendHeight = 170;
const int legendFontPoints = 22;
