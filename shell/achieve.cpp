#include "shell/achieve.h"

void CAchieve::Create() {}

// The achievement flags come with the achievements.
void CAchieve::Update() {}
