// The slot dialog's host on the global object's services (core/save draws
// and reads input only through it).
#pragma once

class CGLOBAL;

// Installs the host on the global object's services with SetSaveTitles;
// null removes it.
void InstallSaveDialogHost(CGLOBAL* global);
