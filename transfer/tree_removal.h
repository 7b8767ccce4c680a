#pragma once

namespace lorvane {

// Deletes everything inside the folder open as `folder` (the descriptor stays open and the
// folder stays), entering subfolders without following links. At most four descriptors are open
// at any moment however deep the tree is: a level is left through ".." and recognised by its
// device and inode, so a folder moved away meanwhile stops the deletion instead of letting it
// continue elsewhere. Returns 0 or the errno value of the failure.
int removeFolderContents(int folder);

}  // namespace lorvane
