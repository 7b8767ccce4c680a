#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace lorvane {

// `lorvane upnp servers [--wait=SECONDS]`: the media servers that answer a search, one line
// each: FRIENDLY_NAME<TAB>DESCRIPTION_URL.
// `lorvane upnp browse DESCRIPTION_URL [PATH]`: the children of the container reached from the
// root by PATH (folder titles separated by "/"): "folder<TAB>ID<TAB>TITLE" and
// "item<TAB>URI<TAB>TITLE" lines; the items get their records in the home's store, as in the
// folder screen. Both take --home DIR. Exit 0, 1 when the server or the path cannot be read,
// 2 for bad arguments.
int upnpCommand(const std::vector<std::string>& arguments, std::ostream& out);

}  // namespace lorvane
