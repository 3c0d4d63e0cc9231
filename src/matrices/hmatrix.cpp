#include "driver/class_cube.h"
