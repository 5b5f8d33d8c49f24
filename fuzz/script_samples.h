// Event-script texts that the script harnesses start from: commands of
// every argument kind, flow statements nested in each other, labels,
// embedded blocks and misspelt words. The compiled harness assembles them;
// the text harness reads them as they stand.
#pragma once

#include <vector>

// Hands out a fixed list of whole scripts, one per vector entry, through a reference to a single
// shared vector. Several texts test FLAG[7] against 3, the value SetUpScriptWorld stores there, so
// the first if condition holds and the switch has a matching case 3. The text starting with "Wiat"
// has a stray closing brace and puts case, default, break and else outside the statements they
// belong to.
inline const std::vector<const char*>& ScriptSampleTexts() {
  // Built on the first call and kept afterwards. Adjacent literals join into one script, so a
  // comma belongs only after an entry's last piece: "0, " and "0)" on the next line give "0, 0)".
  // A comma left out between entries would silently merge two scripts.
  static const std::vector<const char*> texts = {
      "SetChrPos(\"hero\", 1.5, -2, 3) Wait(30) Message(\"hello, world\") WaitFade()",
      "if(FLAG[7] == 3){ JoinParty(1) } else if(WORK[2] > 1){ JoinGuest(2) } else { SeparateParty(3) } Wait(1)",
      "switch(FLAG[7]){ case 1: PlayBGM(1, 2) break case 3: StopBGM(30) default: Timer(90, \"left\") }",
      "while(FLAG[9] < 3){ SetFlag(9, FLAG[9]+1) if(FLAG[9]==2){ break } } EventCue(\"ev:next\")",
      "ExecuteCmd(5){ Move(\"npc\", 1, 2, 3, 4, 5, 6) Wait(2) } ExecuteFunc(-1, \"ev:side\") WaitThread(5)",
      "SetChrWork(\"hero\", 2, hero.CHRWORK[1]*2.5) PlayVoice3D(1, 2.5, 3, 4, 5) Effect2(1, 0, 0, 0, 90, 1, 1, 0, 0, "
      "0)",
      "GetItemMessage(12, 3+4) SP_Recover(5) SPMax_Recover() HPMax_Recover(6) AddItemLog(1, \"a\", \"b\")",
      "Wiat(30) } JoinParty(1) case 4: default: break else { Wait(1) }",
      "LoadArg(\"map/a/a.arg\") LoadArg(\"../x.arg\") LoadTex(\"t/a.itp\") LoadTexAsync(\"t/b.itp\") "
      "LoadTexWait(\"t/b.itp\") ReleaseTex(\"t/a.itp\") ClearDebris() MapHide(\"@tree\", 0) MapDelProp(\"n\", 32) "
      "MapSetProp(\"n\", 32) MapNodeEvent(\"n\", 1) MapColor(1, 2, 3) MapAnime(\"n\", \"m\") "
      "MapAnimeIndex(\"n\", \"m\", 1) MapAnimeLast(\"n\", \"m\") DestroyObj(1, 2, 3, 4, 5) "
      "SetLeverState(\"lv\", 1) SetLeverNotChange(\"lv\", 1) DoorOpen(\"d\", 1, 0) DoorClose(\"d\", 0, 1) "
      "SetFumiSwitch(\"f\") SetMapMarker(1, 2, 3, 4, 5, 6, 7, 8) DelMapMarker(1, 2, 3, 4, 5) DeleteArgMarker(3) "
      "SetPortal(0) EventAttack(30, 1, -4, 10, 50) EventDamage(\"hero\", 5) "
      "SetWeaponKillScript(1, 2, 3, \"ev:kill\") Hagitori() Hagitori2()",
      "EventBox(1, 0) EventBox2(\"b\", 1) EventAreaEnable(\"v\", 0) EntryOn(0, 1) Entry(99999) "
      "SetEventParam(\"v\", 1, 2, 3, 4, 5, 6) SetEventNPC(\"hero\", 0, 1, 2) SetArgInitPos(\"hero\", 1, 2, 3) "
      "SetPartyPosEntryOut() ResetFollowPoint() ResetPartyPos() PartyChrHide(\"hero\") "
      "SetEventPartyChr(\"hero\") LoadEventPartyChr() ReleaseEventPartyChr()",
  };
  // The literals live as long as the program, so a caller may keep the pointers and must not free
  // them.
  return texts;
}
