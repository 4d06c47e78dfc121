// openStandardDescriptors: makes sure the process starts with standard input, output and error open.
#ifndef SM_STANDARD_DESCRIPTORS_H
#define SM_STANDARD_DESCRIPTORS_H

// Opens the null device onto each of the descriptors 0, 1 and 2 that is closed. A process started with one of
// them closed (`dpc_sm >&-`) would otherwise hand that number to the next file it opens, and the console
// log, the remote log library's notices and the runtime's own messages would write into that file. Call it
// first thing in main, before any file is opened. Returns false when a closed one cannot be opened (no
// /dev/null); the data log still keeps clear of them (SMDataLogFile::create).
bool openStandardDescriptors();

#endif  // SM_STANDARD_DESCRIPTORS_H
