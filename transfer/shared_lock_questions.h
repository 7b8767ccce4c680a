#pragma once

#include "platform/files/folder_locks.h"

namespace lorvane {

// The same lock checks, with a question that is already being asked shared by everyone who asks
// it meanwhile: a crowd listing one folder waits for one answer from the lock store (a round
// trip through the library database's single queue) instead of queueing a round trip each.
// Nothing is kept once the answer is given, so a lock set a moment ago counts for every
// question asked after it. Empty checks stay empty.
FolderLocks sharingQuestions(FolderLocks locks);

}  // namespace lorvane
