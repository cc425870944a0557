// The +3 disk drives A and B on CPCEMU .DSK images, served by intercepting
// the +3DOS ROM's low-level disk routines (DdCheck runs before every
// instruction while ROM 2 is at 0x0000 on the +3).
#pragma once

void InitFDC();
void InsertDisk(const char* name, char drive); // 'A' or 'B', either case
void DdCheck();
