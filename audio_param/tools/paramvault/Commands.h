// paramvault tool: its commands. Each writes its answer to out and a one-line
// message to err, and returns the exit status (0 on success).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Vault.h"

namespace pvtool {

struct Output {
  FILE* out;
  FILE* err;
};

// Audio types with their file versions and tab names.
int cmdList(const Vault& vault, Output io);
// The parameters of a type with their data types, and their fields with
// element, bits and check list.
int cmdParams(const Vault& vault, const std::string& type, Output io);
// The category types of a type with names and wordings, their groups,
// categories and aliases.
int cmdCategories(const Vault& vault, const std::string& type, Output io);
// The value of a parameter (or of one of its fields) for a category path.
int cmdGet(const Vault& vault, const std::string& type, const std::string& path, const std::string& param,
           const std::string& field, Output io);
// How a category path resolved: normalised path, match, tree entry, unit.
int cmdExplain(const Vault& vault, const std::string& type, const std::string& path, Output io);

// The feature options with their values, on or off.
int cmdFeatures(const Vault& vault, Output io);
// The tree view of a type: roots, switches, features, their fields and the
// category group paths where they apply.
int cmdTree(const Vault& vault, const std::string& type, Output io);
// Whether a feature of the tree view applies to a category path.
int cmdApplies(const Vault& vault, const std::string& type, const std::string& root, const std::string& feature,
               const std::string& path, Output io);

// A parameter (or a field of one) set for a category path and saved into the
// handset's custom directory, where the audio service's watcher applies it.
// What is printed is the value as stored, with a note when the conversion
// changed what was typed.
int cmdSet(const Vault& vault, const std::string& type, const std::string& path, const std::string& param,
           const std::string& value, Output io);
int cmdSetField(const Vault& vault, const std::string& type, const std::string& path, const std::string& param,
                const std::string& field, const std::string& value, Output io);
// Prints every change callback as data files change in the custom directory.
// args: [TYPE] [SECONDS]: only that audio type's changes (it must be loaded),
// for that many seconds (none or 0: until interrupted).
int cmdWatch(const Vault& vault, const std::vector<std::string>& args, Output io);

}  // namespace pvtool
