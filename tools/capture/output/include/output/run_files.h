// The temporary files this run has made and not yet put in place, so that an
// interrupting signal (INT, TERM, HUP) can remove them before the process
// ends, and the run directory they live in: its lock, and the tidying of what
// dead runs left there. Used by atomic_file, from any thread; the handlers
// installed here read the list without locks.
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

// Opens the directory the run writes in; every temporary lives there. The
// first call also tidies it, under its lock: a commit a dead run left half
// done is rolled back and the files of runs whose process has gone are
// removed. A later call whose path no longer leads to that directory (moved
// or removed since) fails with ESTALE. False with errno set.
[[nodiscard]] bool openRunDirectory(const char *directory);

// Takes the run directory's lock, waiting while another run holds it, so that
// one run at a time changes its names. False with errno set.
[[nodiscard]] bool lockRunDirectory();
void unlockRunDirectory();

// Removes the temporaries and backups (.logo-capture-PID-N.tmp or .old) of
// runs whose process has gone. Called with the directory's lock held, after
// any half-done commit is rolled back, since that may need the backups.
void removeStaleRunFiles();

// The second name of the earlier file at the index-th target of a set.
void nameBackup(char (&name)[temporaryNameSize], std::size_t index);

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
