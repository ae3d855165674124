#include "platform/win32.h"
#include "terminal/Terminal.h"
