// The names the tool gives its own files in a run directory, and the test of
// whether a name found there is one of them: a temporary
// (.logo-capture-PID-N.tmp), the second name an earlier file keeps during a
// set's commit (.logo-capture-PID-N.old) and a sequence's frame
// (step-NNNN.png). Pure functions, so the readers of a directory that others
// may write into (the journal, the clean-up of dead runs) judge names alike.
#pragma once

#include <cstddef>
#include <string>

// The longest temporary or backup name, terminator included: names are short
// and fixed in form, so they fit wherever the target's own name fits.
const std::size_t temporaryNameSize = 40;

// The most frames one run may write as files of their own; the run's file
// list holds these and room for the probes that test the targets before
// rendering.
const long maxRunFiles = 10000;

// The longest frame name of a sequence: step- and ten digits (steps are at
// most 2147483647) and .png.
const std::size_t sequenceNameSize = 20;

void nameTemporary(char (&name)[temporaryNameSize], long process, unsigned counter);
void nameBackup(char (&name)[temporaryNameSize], long process, std::size_t index);

// The process number in a temporary's or backup's name, or 0 when name is
// neither.
long runFileOwner(const char *name);
bool isTemporaryName(const std::string &name);
bool isBackupName(const std::string &name);

// step- then 4 to 10 digits then .png.
bool isSequenceName(const std::string &name);
