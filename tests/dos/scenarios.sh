# tests/dos/scenarios.sh: GLEANER scenarios shared with the host suite, as DOSBox can show them.
#
# Each sc_NAME builds its drive tree under $1 and sets the S_ variables of run_scenario
# (lib.sh). Where a directory holds several matching files or subdirectories, the order in
# which DOS lists them is DOS's own affair (DOSBox lists a mounted host directory in the
# host's order, the virtual DOS in name order): those scenarios compare the output lines as
# a set (S_ORDER=sorted) with the count line last. All others give one order only.
#
# Where DOSBox's DOS is not MS-DOS, the host suite alone covers the behaviour:
# - DOSBox enforces no sharing modes, so the sharing-violation waits are not shown here.
# - DOSBox's Get Extended Error gives a fixed class, action and locus (action 1, retry,
#   for every error), so a missing target directory is retried here for nine tries before
#   the run gives up, where MS-DOS gives up at once; the output is the same.
# - DOSBox deletes a read-only file (on a FAT image as on a mounted directory), where
#   MS-DOS refuses: the move that keeps a read-only source is the host suite's. Here the
#   moved sources are hidden and system files.
# - DOSBox lets a program enter directories whose path is longer than DOS's 64 bytes, so
#   the walk does not pass them over as on MS-DOS (GLEANER then stops at a file whose
#   absolute path it cannot form): the host suite covers directories beyond the limit.

SCENARIOS=(
  usage_no_arguments usage_only_a_pattern invalid_switch colon_as_switch target_without_colon
  target_not_a_letter missing_target_drive invalid_letter_then_m_moves switch_after_pattern
  lone_switch_character doubled_switch_character
  copy_from_several_drives move_from_several_drives nothing_found bare_drive_target
  floppy_target_is_not_swept budget_charges_skipped_files full_target_takes_empty_files
  missing_target_directory missing_target_directory_move start_directory_restored_after_error
  same_name_twice_later_replaces move_never_replaces_a_moved_file target_lower_case_with_dotdot
  target_drive_relative attributes_not_carried_over move_of_hidden_and_system_sources
  target_with_trailing_dot target_name_cut_by_dos paths_as_long_as_dos_allows
)

one_file() { S_DRIVES="C E"; put "$1" 'C:\GLE1.TXT' one; }

sc_usage_no_arguments()         { one_file "$1"; S_ARGS=(); }
sc_usage_only_a_pattern()       { one_file "$1"; S_ARGS=('gle*.*'); }
sc_invalid_switch()             { one_file "$1"; S_ARGS=(/x 'gle*.*' 'e:\'); }
sc_colon_as_switch()            { one_file "$1"; S_ARGS=(/: 'gle*.*' 'e:\'); }
sc_target_without_colon()       { one_file "$1"; S_ARGS=('gle*.*' 'e\x'); }
sc_target_not_a_letter()        { one_file "$1"; S_ARGS=('gle*.*' '1:\x'); }
sc_missing_target_drive()       { one_file "$1"; S_ARGS=('gle*.*' 'q:\x'); }
sc_invalid_letter_then_m_moves(){ one_file "$1"; S_ARGS=(/xm 'gle*.*' 'e:\'); }
sc_switch_after_pattern()       { one_file "$1"; S_ARGS=('gle*.*' 'E:\' /m); }
sc_lone_switch_character()      { one_file "$1"; S_ARGS=(/ 'gle*.*' 'E:\'); }
sc_doubled_switch_character()   { one_file "$1"; S_ARGS=(// 'gle*.*' 'E:\'); }

several_drives() {
  S_DRIVES="C D E"
  put "$1" 'C:\gle1.txt' one
  put "$1" 'C:\OTHER.TXT' no
  put "$1" 'C:\Sub\GLE2.TXT' two
  put "$1" 'C:\Sub\Deep\GLE3.TXT' three
  put "$1" 'C:\ZZZ\GLE4.TXT' four
  put "$1" 'C:\.HID\GLE5.TXT' dotted
  put "$1" 'D:\GLEX.DAT' dx
  put "$1" 'E:\OUT\GLE0.TXT' zero
  S_ORDER=sorted
}
sc_copy_from_several_drives()   { several_drives "$1"; S_ARGS=('gle*.*' 'E:\OUT'); }
sc_move_from_several_drives()   { several_drives "$1"; S_ARGS=(/M 'gle*.*' 'E:\OUT'); }
sc_nothing_found()              { one_file "$1"; S_ARGS=('*.DOC' 'E:\'); }

sc_bare_drive_target() {
  S_DRIVES="B C E"
  put "$1" 'B:\GLEB.TXT' b
  put "$1" 'C:\GLE1.TXT' one
  put_dir "$1" 'E:\SUB'
  S_ARGS=('gle*.*' 'e:')
}
sc_floppy_target_is_not_swept() {
  S_DRIVES="B C E"
  put "$1" 'B:\GLEB.TXT' b
  put "$1" 'C:\GLE1.TXT' one
  put "$1" 'E:\GLE2.TXT' two
  S_ARGS=('gle*.*' 'b:\')
}

# A 1 MB budget (1040384 bytes): the first file fits, the target's own file is skipped but
# charged, and the file on F: no longer fits.
sc_budget_charges_skipped_files() {
  S_DRIVES="C E F"
  S_FREE="E=1"
  put_size "$1" 'C:\GLE1.TXT' 1000000
  put_size "$1" 'E:\OUT\GLE0.TXT' 40000
  put_size "$1" 'F:\GLE2.TXT' 1000
  S_ARGS=('gle*.*' 'E:\OUT')
}
sc_full_target_takes_empty_files() {
  S_DRIVES="C D E F"
  S_FREE="E=0"
  put "$1" 'C:\EMPTY.TXT' ''
  put "$1" 'D:\GLE.TXT' 12345
  put "$1" 'F:\LATER.TXT' x
  S_ARGS=('*.TXT' 'E:\')
}

sc_missing_target_directory()      { one_file "$1"; S_ARGS=('gle*.*' 'E:\NOPE'); }
sc_missing_target_directory_move() { one_file "$1"; S_ARGS=(/m 'gle*.*' 'E:\NOPE'); }

# The run ends with an error deep in D:'s tree; DOSRUN's record shows C:\WORK current again.
sc_start_directory_restored_after_error() {
  S_DRIVES="C D E"
  S_FREE="E=0"
  S_CWD='\WORK'
  put "$1" 'C:\WORK\KEEP.DOC' ''
  put "$1" 'D:\DEEP\ER\GLE.TXT' 'too big'
  S_ARGS=('gle*.*' 'E:\')
}

two_of_a_name() {
  S_DRIVES="C D E"
  put "$1" 'C:\GLE.TXT' 'from c'
  put "$1" 'D:\GLE.TXT' 'from d'
}
sc_same_name_twice_later_replaces() { two_of_a_name "$1"; S_ARGS=('gle.txt' 'E:\'); }
sc_move_never_replaces_a_moved_file() { two_of_a_name "$1"; S_ARGS=(/m 'gle.txt' 'E:\'); }

target_in_c() {
  S_DRIVES="C E"
  put "$1" 'C:\OUT\GLE1.TXT' 'precious one'
  put "$1" 'C:\GLE2.TXT' two
}
sc_target_lower_case_with_dotdot() { target_in_c "$1"; S_ARGS=('gle*.*' 'c:\out\..\out'); }
sc_target_drive_relative()         { target_in_c "$1"; S_ARGS=('gle*.*' 'C:OUT'); }
# Spellings that DOS itself resolves to the target (its true name): the copies are skipped.
sc_target_with_trailing_dot()      { target_in_c "$1"; S_ARGS=('gle*.*' 'C:\OUT.'); }
sc_target_name_cut_by_dos() {
  S_DRIVES="C E"
  put "$1" 'C:\OUTPUTDI\GLE1.TXT' 'precious one'
  put "$1" 'C:\GLE2.TXT' two
  S_ARGS=('gle*.*' 'C:\OUTPUTDIRECTORY')
}

# A source at 71 characters and a target of 54, longer than the file layer's names table.
sc_paths_as_long_as_dos_allows() {
  S_DRIVES="C E"
  put "$1" 'C:\SRCDIR01\SRCDIR02\SRCDIR03\SRCDIR04\SRCDIR05\SRCDIR06\S\GLE12345.TXT' deep
  put_dir "$1" 'E:\TGTDIR01\TGTDIR02\TGTDIR03\TGTDIR04\TGTDIR05\TGTDIR'
  S_ARGS=('gle*.*' 'E:\TGTDIR01\TGTDIR02\TGTDIR03\TGTDIR04\TGTDIR05\TGTDIR')
}

# Hidden, system and read-only sources on a FAT image (DOSBox) or with the virtual DOS's
# attributes (host). Their entries are made in name order, which both DOSes then list.
attribute_files() {
  S_DRIVES="C D E"
  S_IMAGE=D
  put "$1" 'D:\H.TXT' hidden
  put "$1" 'D:\R.TXT' 'read only'
  put "$1" 'D:\S.TXT' system
  S_ATTRS=('D:\H.TXT=H' 'D:\R.TXT=R' 'D:\S.TXT=S')
}
sc_attributes_not_carried_over() { attribute_files "$1"; S_ARGS=('*.TXT' 'E:\'); }
sc_move_of_hidden_and_system_sources() {
  S_DRIVES="C D E"
  S_IMAGE=D
  put "$1" 'D:\H.TXT' hidden
  put "$1" 'D:\HS.TXT' 'hidden system'
  put "$1" 'D:\S.TXT' system
  S_ATTRS=('D:\H.TXT=H' 'D:\HS.TXT=HS' 'D:\S.TXT=S')
  S_ARGS=(/m '*.TXT' 'E:\')
}

