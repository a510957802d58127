// The temporary files this run has made and not yet put in place, so that an
// interrupting signal (INT, TERM, HUP) can remove them before the process
// ends. Used by atomic_file, from any thread; the handlers installed here
// read the list without locks.
#pragma once

#include <cstddef>

// The longest temporary name, terminator included: names are short and fixed
// in form, so they fit wherever the target's own name fits.
const std::size_t temporaryNameSize = 40;

// The most frames one run may write as files of their own; the list holds
// these and room for the probes that test the targets before rendering.
const long maxRunFiles = 10000;

// Installs the handlers of INT, TERM and HUP, which remove every listed file,
// call onInterrupt (null for none; it must be async-signal-safe) and end the
// process by the same signal, and ignores SIGXFSZ, so a write beyond the
// file-size limit fails with EFBIG instead of killing the process
// unannounced. Called once by main, before any file.
void installCleanupHandlers(void (*onInterrupt)());

// Opens the directory the run writes in; every temporary lives there. A
// second call with another directory fails with EXDEV. False with errno set.
bool openRunDirectory(const char *directory);

// The run directory's descriptor, or -1 before openRunDirectory.
int runDirectory();

// Makes and opens a new temporary file in the run directory, with mode 0666
// less the umask, and lists it. Fills name (the file's name in the directory)
// and returns its listing slot, or -1 with errno set.
int createTemporary(char (&name)[temporaryNameSize], int &descriptor);

// Removes every listed file, for a run that ends early by an exception.
void removeTemporaries();

// The file of slot is gone or in place under its final name: take it off the
// list.
void forgetTemporary(int slot);

// While files are renamed into place, INT, TERM and HUP are only noted, in
// whichever thread they arrive; releaseInterruptions then acts on a noted
// one. So a signal takes effect before the first rename or after the last.
void holdInterruptions();
void releaseInterruptions();
