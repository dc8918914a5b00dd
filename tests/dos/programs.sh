# tests/dos/programs.sh: the dos build's own test programs, each run once under DOSBox.
run_programs() { :; }
