# Read by CTest after the test programs' lists: the longest runs start first, so that on a
# machine of few cores none of them is left to run alone at the end while the other cores
# stand idle. COST is about the seconds a run takes under the sanitizers on a busy machine;
# CTest ranks the tests not named here by the times of the last run once there is one
# (Testing/Temporary/CTestCostData.txt), and before it, after these. A name no program
# lists any more is passed over.
#
# The whole-game runs of a single test play tens of thousands of frames: their time limit
# stands far above what they take on two cores loaded to four times their number, and the
# watchdog of the run (tests/support/watchdog.h) ends a run that hangs long before it.
set(_longest
  Soak.RoundsOfTitleAndMenusLeaveNoMemoryFileOrThreadBehind 75
  PlaythroughRecord.TheWholeRoadWithEveryKeyHeldThreeToTenFrames 65
  Playthrough.FromTheTitleOverEveryChapterToTheEndingAndTheCredits 65
  DemoData.AChangedSourceOrAMissingOutputRebuildsOnlyItsJobs 60
  StoryRoad.FromTheWellToTheHarbourTheRuinsAndTheEnding 40
  Playthrough.TheCaveLordWinsAndTheEndScreenLeadsBackToTheStartMenu 30
  Playthrough.TheWellsBranchThenQuickSaveAndQuickLoadOnTheField 26
  SysMenuRun.TheMenuPlaysEveryPageSavesAndGoesBackToTheTitle 20
)
while(_longest)
  list(POP_FRONT _longest _name _cost)
  set_tests_properties(${_name} PROPERTIES COST ${_cost} TIMEOUT 1800)
endwhile()
