// Whether newly loaded units and tree can replace the data in force.
#pragma once

#include <paramvault/ParamUnit.h>

// Whether the units and tree now in `audioType` answer every path that
// `oldUnits` and `oldTree` answered (every path of either tree, and the empty
// path), each with a unit that holds parameters. The type's tables are the
// new ones again on return. Write lock held.
bool pvAnswersAsBefore(AudioType* audioType, ParamUnit* oldUnits, ParamTree* oldTree);
