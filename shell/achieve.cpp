#include "shell/achieve.h"

void CAchieve::Create() {}
