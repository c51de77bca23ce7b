// One late-bound call: prints the catalogue's count, or the status it
// failed with ("error 8002801d"), then "done".
var catalogue = new ActiveXObject("ZexEDBase.ZexEDBases");
try {
  WScript.Echo("count " + catalogue.Count);
} catch (e) {
  WScript.Echo("error " + (e.number >>> 0).toString(16));
}
WScript.Echo("done");
