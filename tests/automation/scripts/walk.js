// The whole object model by late binding, as a script client sees it, on
// the bundled sample machine. Prints "passed" as its last line when every
// check held (a script error ends cscript silently with status 0).
var failures = 0;
function check(what, got, wanted) {
  if (got !== wanted) {
    WScript.Echo("FAILED " + what + ": got " + got + ", wanted " + wanted);
    failures++;
  }
}
// The status a call fails with, as an unsigned number in hexadecimal; "none"
// when it does not fail.
function failure(call) {
  try {
    call();
  } catch (e) {
    return (e.number >>> 0).toString(16);
  }
  return "none";
}
var E_ACCESSDENIED = "80070005", E_INVALIDARG = "80070057", E_NOTIMPL = "80004001";

var catalogue = new ActiveXObject("ZexEDBase.ZexEDBases");
check("count", catalogue.Count, 4);

// Bases by position (a whole number) and by name (any case).
var system = catalogue.Base(0);
check("system name", system.Name, "Zerode System");
check("system default", system.Default, 1);
check("system public", system.Public, 1);
check("system path", system.Path, "C:\\Zexed\\EDBase");
check("system key", system.RegKey, "Software\\Corvane\\Zerode6DO");
check("system directions", system.Count, 3);
check("by name", catalogue.Base("m\u00c9DECINE").Name, "M\u00e9decine");
check("private", catalogue.Base(3).Public, 0);
check("owner", catalogue.Base(3).Owner, "");
// (A property read whose value is not used is called as a method, and is
// not found as one: the reads below use their values.)
check("unknown name", failure(function () { return catalogue.Base("No such base").Name; }), E_INVALIDARG);
check("position out of range", failure(function () { return catalogue.Base(4).Name; }), E_INVALIDARG);
check("value not used", failure(function () { catalogue.Base(0); }), "80020003");

// Directions: a whole number from a script selects by identifier.
var medicine = catalogue.Base(1);
check("medicine directions", medicine.Count, 2);
var direction = medicine.Direction(0x1A);
check("direction id", direction.DirID, 0x1A);
check("direction name", direction.Name, "English-Russian");
check("direction path", direction.Path, "C:\\Zexed\\Bases\\{5A0B7C1E-3D2F-4B8A-9C6D-1E2F3A4B5C6D}\\enru\\");
check("direction key", direction.RegKey,
      "SOFTWARE\\Corvane\\ZEXT6\\Zext ED\\Bases\\{5A0B7C1E-3D2F-4B8A-9C6D-1E2F3A4B5C6D}\\Directions\\EngRus");
check("general dictionary", direction.GetGenDict(), "Medical English-Russian");
direction.NeedRebuild = 1;
check("rebuild flag", medicine.Direction(0x1A).NeedRebuild, 1);
direction.NeedRebuild = 0;
check("rebuild flag back", direction.NeedRebuild, 0);
check("unknown direction", failure(function () { return medicine.Direction(0x2C).Name; }), E_INVALIDARG);

// Renaming, seen through every object of the base.
var technology = catalogue.Base("Technology");
technology.Name = "Engineering";
check("renamed", catalogue.Base(2).Name, "Engineering");
check("found by new name", catalogue.Base("engineering").Count, 1);
technology.Name = "Technology";

// Locks through the catalogue and through the base object.
catalogue.LockBase("Technology", 2);
check("locked", technology.Locked, 2);
catalogue.UnlockBase(2);
check("unlocked", technology.Locked, 0);
technology.LockBase(1);
check("locked by the base", catalogue.Base(2).Locked, 1);
technology.UnlockBase();
check("unlocked by the base", technology.Locked, 0);

// Adding and removing a base needs the edit mode.
check("add without edit mode", failure(function () { catalogue.AddBase("Scripted", 1); }), E_ACCESSDENIED);
catalogue.SetEditMode("scripter", 1);
var added = catalogue.AddBase("Scripted", 1);
check("added name", added.Name, "Scripted");
check("added count", catalogue.Count, 5);
check("added directions", added.Count, 0);
check("added public", added.Public, 1);

// Archives, once the component has them: save the new base and load it
// back as another one.
// A script has no progress sink to give (null and undefined are no object
// to the platform's dispatch): any object of its own stands for none.
var noProgress = {};
var saved = failure(function () { catalogue.SaveArchive("Scripted", "C:\\scripted.zxb", noProgress); });
if (saved === "none") {
  catalogue.LoadArchive("C:\\scripted.zxb", 1, noProgress);
  check("loaded count", catalogue.Count, 6);
  catalogue.RemoveBase(5);
} else {
  check("archives", saved, E_NOTIMPL);
}

check("remove locked", failure(function () {
  added.LockBase(2);
  catalogue.RemoveBase("Scripted");
}), E_INVALIDARG);
added.UnlockBase();
catalogue.RemoveBase("Scripted");
check("removed count", catalogue.Count, 4);
check("removed object", failure(function () { return added.Name; }), "80010108");
catalogue.SetEditMode("scripter", 0);

// Members that do not exist.
check("unknown member", failure(function () { catalogue.NoSuchMember(); }), "800a01b6");

if (failures === 0) WScript.Echo("passed");
