// STUB: replaced by the snapshot implementation.
#include "media/snapshot.h"
char LastSnapshotName[kLastSnapshotNameSize];
int ReadSnapshot(char*) { return -1; }
int WriteSnapshot(char*) { return -1; }
int ReadSnaFormat(const char*) { return -1; }
int writeSnaFormat(const char*) { return -1; }
int readZ80Format(const char*) { return -1; }
int writeZ80Format(const char*) { return -1; }
void LevelLoaderTrap() {}
int WriteScreenDump(const char*) { return -1; }
