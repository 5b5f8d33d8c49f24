/*
 * Holds the records' start-up call, which does nothing here.
 */
#include "shell/records.h"

void InitRecords() {}
