' The catalogue's own members from VBScript, on the bundled sample machine.
' Prints "passed" as its last line when every check held.
Dim failures
failures = 0
Sub Check(what, got, wanted)
  If got <> wanted Then
    WScript.Echo "FAILED " & what & ": got " & got & ", wanted " & wanted
    failures = failures + 1
  End If
End Sub

Set catalogue = CreateObject("ZexEDBase.ZexEDBases")
Check "count", catalogue.Count, 4
catalogue.LockBase CInt(1), 1
catalogue.UnlockBase "Technology"

On Error Resume Next
catalogue.AddBase "Scripted", 1
' VBScript gives E_ACCESSDENIED as its "Permission denied" (70), and
' E_INVALIDARG as "Invalid procedure call or argument" (5).
Check "add without edit mode", Err.Number, 70
Err.Clear
catalogue.RemoveBase CInt(9)
Check "remove without edit mode", Err.Number, 70
Err.Clear
catalogue.SetEditMode "scripter", 1
Check "edit mode", Err.Number, 0
catalogue.RemoveBase CInt(9)
Check "remove out of range", Err.Number, 5
Err.Clear
catalogue.SetEditMode "scripter", 0
catalogue.NoSuchMember
Check "unknown member", Hex(Err.Number), "1B6"
Err.Clear
On Error GoTo 0

If failures = 0 Then WScript.Echo "passed"
