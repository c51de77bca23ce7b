' The whole object model by late binding from VBScript, on the bundled
' sample machine: every object the catalogue hands out is an object to the
' script (IsObject), its members answer, and no object is given as Nothing,
' Null or Empty where a member allows none. Prints "passed" as its last line
' when every check held (a script error ends cscript silently with status 0).
'   cscript //nologo walk.vbs mÉdecine Médecine CYRILLIC GREEK CJK
' The names beyond ASCII come as arguments: Wine's VBScript reads a script
' in the ANSI code page and has no ChrW.
Option Explicit
Dim failures
failures = 0
Sub Check(what, got, wanted)
  If got <> wanted Then
    WScript.Echo "FAILED " & what & ": got " & got & ", wanted " & wanted
    failures = failures + 1
  End If
End Sub
' The status of the last call as an unsigned number in hexadecimal; "none"
' when it did not fail.
Function Status()
  If Err.Number = 0 Then
    Status = "none"
  Else
    Status = LCase(Hex(Err.Number))
  End If
  Err.Clear
End Function

Dim catalogue, system, medicine, technology, direction, added, loaded, asked, stored, cyrillic, greek, cjk
asked = WScript.Arguments.Item(0)
stored = WScript.Arguments.Item(1)
cyrillic = WScript.Arguments.Item(2)
greek = WScript.Arguments.Item(3)
cjk = WScript.Arguments.Item(4)
Set catalogue = CreateObject("ZexEDBase.ZexEDBases")
Check "count", catalogue.Count, 4

' Positions are Integers (VT_I2): a literal is one, CInt makes one.
Set system = catalogue.Base(0)
Check "base is an object", IsObject(system), True
Check "system name", system.Name, "Zerode System"
Check "system default", system.Default, 1
Check "system public", system.Public, 1
Check "system path", system.Path, "C:\Zexed\EDBase"
Check "system key", system.RegKey, "Software\Corvane\Zerode6DO"
Check "system directions", system.Count, 3
Set medicine = catalogue.Base(asked)
Check "by name", medicine.Name, stored
Check "private", catalogue.Base(CInt(3)).Public, 0
Check "owner", catalogue.Base(3).Owner, ""

' Directions: a Long names an identifier, an Integer a position.
Check "medicine directions", medicine.Count, 2
Set direction = medicine.Direction(CLng(&H1A))
Check "direction is an object", IsObject(direction), True
Check "direction id", direction.DirID, &H1A
Check "direction name", direction.Name, "English-Russian"
Check "direction path", direction.Path, "C:\Zexed\Bases\{5A0B7C1E-3D2F-4B8A-9C6D-1E2F3A4B5C6D}\enru\"
Check "direction key", direction.RegKey, _
      "SOFTWARE\Corvane\ZEXT6\Zext ED\Bases\{5A0B7C1E-3D2F-4B8A-9C6D-1E2F3A4B5C6D}\Directions\EngRus"
Check "general dictionary", direction.GetGenDict(), "Medical English-Russian"
Check "by position", medicine.Direction(CInt(0)).DirID, direction.DirID
direction.NeedRebuild = 1
Check "rebuild flag", medicine.Direction(CLng(&H1A)).NeedRebuild, 1
direction.NeedRebuild = 0
Check "rebuild flag back", direction.NeedRebuild, 0

' VBScript gives E_INVALIDARG as its own "Invalid procedure call or
' argument" (5).
On Error Resume Next
Dim ignored
ignored = medicine.Direction(CLng(&H2C)).Name
Check "unknown direction", Status(), "5"
ignored = catalogue.Base("No such base").Name
Check "unknown name", Status(), "5"
On Error GoTo 0

' Renaming, seen through every object of the base.
Set technology = catalogue.Base("Technology")
technology.Name = "Engineering"
Check "renamed", catalogue.Base(2).Name, "Engineering"
technology.Name = "Technology"

' Locks through the catalogue and through the base object.
catalogue.LockBase "Technology", 2
Check "locked", technology.Locked, 2
catalogue.UnlockBase 2
technology.LockBase 1
Check "locked by the base", catalogue.Base(2).Locked, 1
technology.UnlockBase
Check "unlocked by the base", technology.Locked, 0

' Adding a base hands out an object; names of every script are kept.
catalogue.SetEditMode "scripter", 1
Set added = catalogue.AddBase(cyrillic, 1)
Check "added is an object", IsObject(added), True
Check "Cyrillic name", added.Name, cyrillic
Check "added count", catalogue.Count, 5
Check "Cyrillic found", catalogue.Base(cyrillic).Name, cyrillic
added.Name = greek
Check "Greek name", catalogue.Base(4).Name, greek
added.Name = cjk
Check "CJK name", catalogue.Base(4).Name, cjk

' No progress sink: Nothing, Null and Empty all stand for none.
added.Name = "Scripted"
On Error Resume Next
catalogue.SaveArchive "Scripted", "C:\scripted-vbs.zxb", Nothing
Check "save with Nothing", Status(), "none"
catalogue.SaveArchive "Scripted", "C:\scripted-vbs.zxb", Null
Check "save with Null", Status(), "none"
catalogue.SaveArchive "Scripted", "C:\scripted-vbs.zxb", Empty
Check "save with Empty", Status(), "none"
catalogue.LoadArchive "C:\scripted-vbs.zxb", 1, Null
Check "load with Null", Status(), "none"
On Error GoTo 0
Check "loaded count", catalogue.Count, 6
Set loaded = catalogue.Base(5)
Check "loaded is an object", IsObject(loaded), True
Check "loaded name", loaded.Name, "Scripted(1)"
catalogue.RemoveBase 5
catalogue.RemoveBase "Scripted"
Check "removed count", catalogue.Count, 4
catalogue.SetEditMode "scripter", 0

If failures = 0 Then WScript.Echo "passed"
