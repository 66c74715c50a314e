// A library placed beside the test programs, under a name the system folder does not have: a
// loader that searched the program's folder would find it.
extern "C" __declspec(dllexport) int ZelPlantedProbe() { return 42; }
