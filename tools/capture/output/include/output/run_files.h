// The temporary files this run has made and not yet put in place, so that an
// interrupting signal (INT, TERM, HUP) can remove them before the process
// ends, and the run directory they live in. Used by atomic_file, set_commit
// and directory_commit, from any thread; the handlers installed here read the
// list without locks.
#pragma once

#include "output/run_file_names.h"

// Installs the handlers of INT, TERM and HUP, which remove every listed file,
// call onInterrupt (null for none; it must be async-signal-safe) and end the
// process by the same signal, and ignores SIGXFSZ, so a write beyond the
// file-size limit fails with EFBIG instead of killing the process
// unannounced. Called once by main, before any file.
void installCleanupHandlers(void (*onInterrupt)());

// Opens the directory the run writes in; every temporary lives there. A
// later call whose path no longer leads to that directory (moved or removed
// since) fails with ESTALE. False with errno set.
[[nodiscard]] bool openRunDirectory(const char *directory);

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
// whichever thread they arrive. The commit asks heldInterruption (the noted
// signal, or 0) before its commit point and, if one came, undoes what it did
// and calls releaseInterruptions, which acts on it as the handler would have.
// After the commit point the run's outcome is settled: interruptions stay
// held until the process ends, which follows at once.
void holdInterruptions();
int heldInterruption();
void releaseInterruptions();
