// Creating a base: its identifier, its folder in the bases folder, its
// registry entries cloned from the system base, and its record.
#pragma once

#include <string>
#include <string_view>

#include "catalogue/catalogue.h"
#include "catalogue/records.h"

namespace zx::catalogue {

// A new identifier in registry form (38 characters), or the empty string
// when none can be made; *status (when given) tells why.
std::string NewGuid(const Catalogue& catalogue, HRESULT* status = nullptr);

// An identifier in the form it is compared and stored in: its letters in
// upper case, as NewGuid makes them, so that two spellings differing only in
// case are one identifier (the registry's key names and the file system's
// folder names do not tell them apart either).
std::string CanonicalIdentifier(std::string_view uuid);

// Whether folders of bases may be made: the loading's failure when the
// catalogue could not be read whole, kNoInstalledSystem when there is no
// bases folder (nothing is ever made relative to the current folder),
// otherwise S_OK.
HRESULT CheckBasesFolder(const Catalogue& catalogue);

// kNoInstalledSystem when there is no bases folder, whatever else the
// catalogue could read; otherwise S_OK. What reads the users lists checks
// this, so that no list is ever looked for relative to the current folder.
HRESULT CheckInstalledSystem(const Catalogue& catalogue);

// The bases folder: beside the system base's folder, named "Bases".
std::string BasesFolder(const Catalogue& catalogue);
// The path of a name inside the bases folder; makes the bases folder on the
// way (its result not looked at). Only once CheckBasesFolder has let folders
// be made.
std::string BasesFolderPath(const Catalogue& catalogue, const std::string& name);

// Sets the record's regKey to its "Directions" key. With write set, also
// registers the base under the record's root: its own "NAME" and "Path",
// then a copy of everything else the system base's keys hold, without the
// system's directions and its "EdBasePath", then (with commit) the base's
// commit mark "EdBasePath", from which on it is listed. Without commit the
// caller writes the mark with CommitBase once what the base needs is in
// place (its directions, its files). Call it under the bases lock. A base
// key of that identifier already there (a base read again) loses its mark
// first, then is written over and loses its direction keys. A registry
// failure is answered as its status, with the keys made here deleted again.
HRESULT RegisterBase(const Catalogue& catalogue, BaseRecord& record, bool write, bool commit = true);
// Writes the base's commit mark: its "EdBasePath" in its "Directions" key.
HRESULT CommitBase(const Catalogue& catalogue, const BaseRecord& record);

// Makes a new base under a unique form of the requested name (unique among
// this catalogue's bases and those registered when it is called): folder,
// registry entries and the record appended at the end. *name becomes the
// name chosen. Fails, with nothing created, when no identifier can be made;
// when its folder cannot be made or registering fails, with the folder it
// made removed again. Call it under the bases lock.
HRESULT CreateBase(Catalogue& catalogue, std::string* name, std::int32_t isPublic);

}  // namespace zx::catalogue
