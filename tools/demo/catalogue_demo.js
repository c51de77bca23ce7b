// The component from a script, under Windows Script Host (cscript):
//   cscript //nologo catalogue_demo.js
// lists the catalogue, adds a base in edit mode, saves it into an archive
// when the component can, and removes it again. Ends with "done"; a call
// that fails prints its status and ends the script with status 1.
function hex(e) { return "0x" + (e.number >>> 0).toString(16).toUpperCase(); }
function fail(what, e) {
  WScript.Echo("catalogue_demo: " + what + " failed (" + hex(e) + ")");
  WScript.Quit(1);
}

var catalogue;
try {
  catalogue = new ActiveXObject("ZexEDBase.ZexEDBases");
} catch (e) {
  fail("creating ZexEDBase.ZexEDBases (is the component registered?)", e);
}

WScript.Echo("The catalogue has " + catalogue.Count + " bases:");
for (var i = 0; i < catalogue.Count; i++) {
  var base = catalogue.Base(i);
  WScript.Echo("  " + i + "  " + base.Name + "  (" + base.Path + ")");
}

try {
  catalogue.SetEditMode("demo", 1);
  var added = catalogue.AddBase("Script demo base", 0);
  WScript.Echo("Added the private base \"" + added.Name + "\" in " + added.Path + ".");
} catch (e) {
  fail("adding a base", e);
}

// A script gives no progress sink as null.
try {
  catalogue.SaveArchive("Script demo base", "C:\\zexedbase-script-demo.zxb", null);
  WScript.Echo("Saved it into C:\\zexedbase-script-demo.zxb.");
} catch (e) {
  if ((e.number >>> 0) != 0x80004001) fail("saving the base", e);
  WScript.Echo("Saving into an archive is not available in this build of the component.");
}

try {
  catalogue.RemoveBase("Script demo base");
  catalogue.SetEditMode("demo", 0);
} catch (e) {
  fail("removing the base", e);
}
WScript.Echo("Removed it again; the catalogue has " + catalogue.Count + " bases.");
WScript.Echo("done");
