// Snapshots: the format dispatch by name, SNA files (48K) and Z80 files
// (versions 1-3 read, version 2 written), the multiload level trap and
// screen dumps. Everything runs on the emulation thread between two
// instructions.
#pragma once

constexpr int kLastSnapshotNameSize = 256;
extern char LastSnapshotName[kLastSnapshotNameSize];

int ReadSnapshot(char* name);  // 0 or -1; cuts a "=z"/"=s" selector in place
int WriteSnapshot(char* name); // 0 or -1
int ReadSnaFormat(const char* name);
int writeSnaFormat(const char* name);
int readZ80Format(const char* name);
int writeZ80Format(const char* name);

void LevelLoaderTrap();               // ED FB
int WriteScreenDump(const char* name); // 0 or -1
