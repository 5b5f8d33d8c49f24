#include "actor/contact_table.h"

void FillContactTestTable() {}
