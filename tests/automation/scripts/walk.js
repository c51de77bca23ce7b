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
var E_ACCESSDENIED = "80070005", E_INVALIDARG = "80070057";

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

// Objects are objects: what the catalogue hands out is VT_DISPATCH.
check("base type", typeof catalogue.Base(0), "object");
check("direction type", typeof medicine.Direction(0x1A), "object");

// No progress sink: null and undefined both stand for none.
check("save with null", failure(function () { catalogue.SaveArchive("Scripted", "C:\\scripted.zxb", null); }),
      "none");
check("save with undefined",
      failure(function () { catalogue.SaveArchive("Scripted", "C:\\scripted.zxb", undefined); }), "none");
check("load with null", failure(function () { catalogue.LoadArchive("C:\\scripted.zxb", 1, null); }), "none");
check("loaded count", catalogue.Count, 6);
check("loaded name", catalogue.Base(5).Name, "Scripted(1)");
catalogue.RemoveBase(5);

// Names of every script are added, listed and renamed as they are; an
// archive keeps its base's name in the system code page's bytes, and a name
// that code page cannot hold is refused with its status, never saved as
// "?". (This run's code page is 1252.)
var E_NOTINCODEPAGE = "80070459";
var names = {
  latin: "M\u00e9decine \u00c4pfel",
  cyrillic: "\u041b\u0435\u043a\u0441\u0438\u043a\u043e\u043d",
  greek: "\u039b\u03b5\u03be\u03b9\u03ba\u03cc",
  cjk: "\u8f9e\u5178"
};
var scripted = catalogue.AddBase(names.cyrillic, 0);
check("Cyrillic added", scripted.Name, names.cyrillic);
check("Cyrillic listed", catalogue.Base(5).Name, names.cyrillic);
check("Cyrillic found", catalogue.Base("\u041b\u0415\u041a\u0421\u0418\u041a\u041e\u041d").Name, names.cyrillic);
check("Cyrillic saved", failure(function () { catalogue.SaveArchive(5, "C:\\cyrillic.zxb", null); }),
      E_NOTINCODEPAGE);
scripted.Name = names.greek;
check("Greek renamed", catalogue.Base(5).Name, names.greek);
check("Greek saved", failure(function () { catalogue.SaveArchive(5, "C:\\greek.zxb", null); }), E_NOTINCODEPAGE);
scripted.Name = names.cjk;
check("CJK renamed", catalogue.Base(5).Name, names.cjk);
check("CJK saved", failure(function () { catalogue.SaveArchive(5, "C:\\cjk.zxb", null); }), E_NOTINCODEPAGE);
scripted.Name = names.latin;
check("Latin-1 renamed", catalogue.Base(5).Name, names.latin);
check("Latin-1 saved", failure(function () { catalogue.SaveArchive(5, "C:\\latin.zxb", null); }), "none");
catalogue.LoadArchive("C:\\latin.zxb", 0, null);
check("Latin-1 loaded", catalogue.Base(6).Name, names.latin + "(1)");
catalogue.RemoveBase(6);
catalogue.RemoveBase(5);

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
