// The program's entry function: brings the process up in a fixed order,
// hands over to the launcher or runs the game, and shuts down again.
#pragma once

// Takes the instance handle (handed to the global object) and the command
// line; the previous instance and the show command are not used. Returns 0
// on every path.
int WinMain(void* instance, void* previous_instance, const char* command_line, int show_command);
