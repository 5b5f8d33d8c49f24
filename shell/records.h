// The records file: best times and parties of the record battles, kept
// outside the save slots.
#pragma once

// Run once at start-up: makes the records' random generator and loads the
// file. Until the records are kept, nothing is read.
void InitRecords();
