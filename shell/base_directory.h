// The program's base directory text, which the global program object holds
// from start-up: included definition files are named by it followed directly
// by the name after "#include". Stands in for the global object's field
// until the global object exists.
#pragma once

const char* GetBaseDirectory();
// Copies at most 259 characters.
void SetBaseDirectory(const char* directory);
