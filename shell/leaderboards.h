// The leaderboards object: record-battle times uploaded to and downloaded
// from the achievements platform. Made once at start-up.
#pragma once

class CLeaderboards {
public:
  // Makes the object of the run. Boards come with the ranking screens.
  static void Create();
  // False until the object can serve requests.
  static bool IsReady();
};
