/*
 * Supplies the wording of the command line as inline constexpr pointers, so that several sources
 * can include it and still share one definition of each. The constants hold no logic: a caller
 * picks one, passes it through Translate and, where it has places such as %s or %d, fills them
 * with FormatText, as ItemReason does. The English text is itself the lookup key, so a changed
 * letter makes a new id that existing translations no longer match. Number, order and kind of the
 * places are a contract with the caller and with each translation. Several help texts quote other
 * constants or the JSON words, and these copies are kept in step by hand.
 */
#pragma once
// The command line's own texts (English message ids of the default domain, translated at the place
// of use). The texts the window shows too come from restore/RestoreTexts.h and the result codes.
namespace qv::clitexts {

// ---- the reason line of a failed item (below "Error restoring file: ") ----
// A result code's text and the cause behind it: "Error: Could not create file (Copy): Permission denied".
inline constexpr const char* kReasonWithCause = "%s: %s";
// Fills the second place of kReasonWithCause, after the result code's text, hence the small first
// letter. ItemReason returns the capitalised reasons below as a whole line instead.
inline constexpr const char* kReasonReadOnlyKept = "a read-only file is in the way (kept by --keep-readonly)";
inline constexpr const char* kReasonNotFound = "Not found";
inline constexpr const char* kReasonNotAFile = "A folder, not a file";
// ItemReason uses this only for a record without a result code; with a code, the code's text is
// shown instead.
inline constexpr const char* kReasonGzipHeader = "The gzip header cannot be read";
inline constexpr const char* kReasonNotInArchive = "Not in the archive";
// The slash form is what the user types as a source. ItemName joins archive and member with ":" in
// error lines, so the two spellings differ on purpose of use.
inline constexpr const char* kReasonNoMember = "An archive, not a member in it (name the member: ARCHIVE.zip/path/in/archive)";
// The place takes the record's SystemText, giving for instance "The folder cannot be read:
// Permission denied".
inline constexpr const char* kReasonFolderUnreadable = "The folder cannot be read: %s";
inline constexpr const char* kReasonFolderLink = "A link to a folder, which is not followed";
// This text and the next are quoted word for word in kHelpPasswords, so a change here has to be
// made there too.
inline constexpr const char* kReasonNoPassword = "Decryption failed: no password given";
inline constexpr const char* kReasonWrongPassword = "Decryption failed: wrong password or damaged data";
inline constexpr const char* kReasonSameTarget = "Another member of the archive has been restored to the same name";

// ---- lines of a list, a search, the versions and a plan ----
// The stored form of a file, in a column of its own.
inline constexpr const char* kFormPlain = "plain";
// A part after the plus sign means a second layer: "gzip+AES" is compressed and encrypted, "AES"
// only encrypted.
inline constexpr const char* kFormGzip = "gzip";
inline constexpr const char* kFormGzipEncrypted = "gzip+AES";
inline constexpr const char* kFormEncrypted = "AES";
inline constexpr const char* kFormMember = "zip";
inline constexpr const char* kFormMemberEncrypted = "zip+AES";
// A plan's decision, before the item's path.
inline constexpr const char* kDecisionNew = "new file";
inline constexpr const char* kDecisionReplace = "replace";
// The words give the direction, so the number is a plain amount. A backup 30 s behind its target
// reads "target newer by 30 s", while the JSON time_diff (backup - target) is -30.
inline constexpr const char* kDecisionTargetNewer = "keep: target newer by %d s";
// The difference comes first, the tolerance second. Both are numbers, so exchanged arguments would
// still give a believable but false line.
inline constexpr const char* kDecisionNotNewer = "keep: backup newer by only %d s (tolerance %d s)";
inline constexpr const char* kDecisionSameTime = "keep: same time as the target";
// Belongs to --ignore-dst: a backup newer by 3600 s would normally replace the target, but is kept
// under that option.
inline constexpr const char* kDecisionOneHour = "keep: the one-hour allowance (backup newer by %d s)";
inline constexpr const char* kDecisionNever = "keep: Never";
// The plan's counterpart of --keep-readonly; without that option a write-protected target can be
// replaced.
inline constexpr const char* kDecisionReadOnly = "keep: read-only";
inline constexpr const char* kDecisionUnsafe = "refuse: unsafe name";
// Worded as a forecast because a plan writes nothing, so the failure has not happened.
inline constexpr const char* kDecisionWouldFail = "would fail";
inline constexpr const char* kDecisionSkipped = "skipped";
// A place a list or a search could not read, on standard error: "qvrestore-cli: /b/gone: Not found".
inline constexpr const char* kPlaceFailed = "%s: %s";
inline constexpr const char* kFilesFound = "%u files found";
// Kept apart from kFilesFound because versions counts copies: one file present in three backup
// sets gives 3.
inline constexpr const char* kCopiesFound = "%u copies found";

// ---- the end of the output ----
inline constexpr const char* kKeptAndSkipped = "%u kept by the overwrite rule, %u skipped";

// ---- standard error and the terminal ----
// A message of the program itself: "qvrestore-cli: --password-file: cannot open ...".
inline constexpr const char* kProgramMessage = "qvrestore-cli: %s";
// Only the file in progress is given up. According to kHelpStop an existing target stays as it was
// and the summary still follows.
inline constexpr const char* kStopping = "Stopping: the file being restored is abandoned.";
// The place takes the question itself, so the output shows what was answered although nobody was
// asked.
inline constexpr const char* kAnsweredYes = "%s yes (--yes)";
// The answer without a terminal is No, so an unattended run needs --yes to go ahead; otherwise it
// ends with exit status 3.
inline constexpr const char* kAnsweredNoTerminal = "%s no (no terminal to ask on; --yes answers Yes)";
// The capital Y marks the answer that Enter gives, and the final blank separates the typed answer
// from the prompt.
inline constexpr const char* kAskYesNo = "%s [Y/n] ";
// The answers to such a question besides Enter (Yes): these words of the language in use and their
// first letters, and the English ones, which always count.
inline constexpr const char* kWordYes = "yes";
// First letters count as answers, so the translations of the two words need different ones. They
// must also not clash with the English letters: a word for yes that begins with "n" would compete
// with "no".
inline constexpr const char* kWordNo = "no";
// An empty line opens the choices below instead of being taken as a password, in line with the
// rule that an empty password counts as none.
inline constexpr const char* kPasswordPrompt = "Password (Enter = OK; empty line = Skip/Cancel choices): ";
inline constexpr const char* kChoicesWithOk =
    "s = Skip this file, c = Cancel the restore, o = OK without a password (copy it still encrypted, with .enc "
    "added), Enter = type the password: ";
// The same choices without "o", for a .gze file or a zip member, which cannot be restored without
// its password. The letters s, c and o also appear in kHelpPasswords, so all three texts change
// together.
inline constexpr const char* kChoices = "s = Skip this file, c = Cancel the restore, Enter = type the password: ";
// The live line: "[ 42%] 3 files, 1.5 MB, 2.0 MB/s  /backup/docs/report.txt.gze".
inline constexpr const char* kLiveOneFile = "%u file";
// Singular and plural are separate ids, so that a translation can word each in its own way.
inline constexpr const char* kLiveFiles = "%u files";

// ---- where a password comes from ----
inline constexpr const char* kEmptyPassword = "%s gave an empty password";
// The path comes first, then the system's reason. Opening and reading have separate texts because
// they fail for different causes: on Linux a folder can be opened for reading and fails only at
// the read.
inline constexpr const char* kPasswordFileUnopened = "--password-file: cannot open %s: %s";
inline constexpr const char* kPasswordFileUnread = "--password-file: cannot read %s: %s";
inline constexpr const char* kPasswordCommandError = "--password-command: %s";
// Means that the shell itself did not start. A command that a running shell cannot find ends with
// status 127 and is reported by the next text.
inline constexpr const char* kPasswordCommandNoShell = "--password-command: cannot run /bin/sh: %s";
inline constexpr const char* kPasswordCommandExit = "--password-command failed with exit status %d";
// A process ended by a signal has no exit status, so the number here is the signal's, such as 9
// for SIGKILL. If only a child of the shell was killed, the shell normally reports a status above
// 128 instead.
inline constexpr const char* kPasswordCommandSignal = "--password-command was ended by signal %d";

// ---- the option parser's own words in the help ----
inline constexpr const char* kLabelUsage = "Usage";          // "Usage: qvrestore-cli files [OPTIONS] SOURCE..."
// These labels stand in for the parser's built-in words, so that the help comes out in one
// language throughout.
inline constexpr const char* kLabelOptions = "OPTIONS";
inline constexpr const char* kLabelMode = "MODE";
inline constexpr const char* kLabelRequired = "REQUIRED";    // after an option that must be given
inline constexpr const char* kLabelExcludes = "Excludes";    // "--password-file FILE Excludes: --password-command"
inline constexpr const char* kGroupOptions = "Options";      // headings of the help's lists
inline constexpr const char* kGroupArguments = "Arguments";
inline constexpr const char* kGroupModes = "Modes";
inline constexpr const char* kHelpHelp = "print this help and exit";
inline constexpr const char* kHelpVersion = "print the program's version and exit";
inline constexpr const char* kHelpLang = "language of the output: de, fr or en (default: the locale's)";
// The short synopsis at the top of the help; the option names and values stay as they are.
inline constexpr const char* kSynopsisOptions =
    "options: --overwrite always|older|never (default never)  --tolerance SECONDS (default 2)  --ignore-dst\n"
    "         --no-unpack   --keep-readonly   --yes   --json   --quiet   --lang CODE   --dry-run\n"
    "         --password-file FILE | --password-command CMD | env QVRESTORE_PASSWORD | terminal prompt";

// ---- usage errors ----
inline constexpr const char* kModeRequired = "a mode is required: files, dir, schedule, verify, list, find or versions";
// Repeats the list of modes from kModeRequired. A new mode has to be added to both texts, or one
// of the messages will leave it out.
inline constexpr const char* kNotAMode = "not a mode: %s (files, dir, schedule, verify, list, find or versions)";
inline constexpr const char* kRequired = "%s is required";
inline constexpr const char* kNeedsValue = "%s needs a value";
// For a switch that was given a value, such as --json=1.
inline constexpr const char* kTakesNoValue = "%s takes no value";
inline constexpr const char* kUnexpected = "unexpected argument: %s";
// Takes the two option names, for instance --password-file and --password-command.
inline constexpr const char* kExcludeEachOther = "%s and %s cannot be used together";
inline constexpr const char* kBadOverwrite = "--overwrite takes always, older or never, not %s";
// Zero is valid and leaves no allowance: a backup newer by a single second then counts as newer.
// Values such as -1 or 1.5 are what this message refuses.
inline constexpr const char* kBadTolerance = "--tolerance takes a whole number of seconds (0 or more), not %s";
// The format alone is not enough, since ParseCalendarDay accepts only real days: the 30th of
// February is refused although it has the right shape.
inline constexpr const char* kBadDate = "--date takes a day as YYYY-MM-DD, not %s";
// The general form of kBadDate for the other day options; the option's name goes in first, the
// refused value second.
inline constexpr const char* kBadDay = "%s takes a day as YYYY-MM-DD, not %s";
inline constexpr const char* kBadLang = "--lang takes a language code such as de or fr, not %s";
// A usage error, found before the run. A file that exists but cannot be opened is reported by
// kPasswordFileUnopened.
inline constexpr const char* kPasswordFileMissing = "--password-file: no such file: %s";
// Anything else the option parser refuses, with its own (English) words.
inline constexpr const char* kInvalidCommandLine = "the command line is not valid: %s";
// Gets a text of its own instead of the general parser message because it must lead the user to
// the other ways. Arguments of a process can usually be seen by other users of the machine and end
// up in shell histories.
inline constexpr const char* kNoPasswordOption =
    "there is no --password option: a password never goes on the command line.\n"
    "Use --password-file FILE, --password-command CMD, QVRESTORE_PASSWORD or the prompt.";
inline constexpr const char* kSeeHelp = "Run 'qvrestore-cli --help' for usage.";
// An empty Target in TCliOptions stands for a run without one, so an empty value from the user
// cannot be let through as a folder.
inline constexpr const char* kTargetEmpty = "--target must not be empty";
inline constexpr const char* kSourceEmpty = "a SOURCE must not be empty";
// For a path that exists as something else. A target that does not exist is no usage error, since
// it can be created after a question.
inline constexpr const char* kTargetNotAFolder = "--target is not a folder: %s";

// ---- help: the program, the modes and their arguments ----
inline constexpr const char* kHelpProgram =
    "qvrestore-cli restores files from Quorvel backups: plain copies, .gz, .enc and .gze files and zip archives "
    "(AES-encrypted members included).";
inline constexpr const char* kHelpModes = "Modes (qvrestore-cli MODE --help for each):";
inline constexpr const char* kHelpExamples = "Examples:";
inline constexpr const char* kHelpFilesMode = "restore single backup files or archive members into DIR";
inline constexpr const char* kHelpFilesSource = "backup files, or members as ARCHIVE.zip/path/in/archive";
inline constexpr const char* kHelpDirMode = "restore everything below a backup folder, keeping its folders";
inline constexpr const char* kHelpDirSource = "a backup folder, an archive, or ARCHIVE.zip/folder";
inline constexpr const char* kHelpScheduleMode =
    "restore the newest copy of every file of the backup sets below BASE, as of a day";
// The whole day counts: a copy written at 23:59:59 UTC on that day is taken, one written at
// 00:00:00 UTC on the next is not.
inline constexpr const char* kHelpDate = "the day to restore: copies written before its end (UTC) count";
// The quotes in the example belong to the advice: without them the shell could expand the asterisk
// before the program sees it.
inline constexpr const char* kHelpSets = "mask of the backup-set folders, e.g. 'BD*' (default: every set)";
// The default differs from that of the set mask: leaving out the set mask takes every set, while
// leaving this one out applies no drive mask.
inline constexpr const char* kHelpDrive = "mask of the drive folders inside each set (default: none)";
inline constexpr const char* kHelpBase = "the base folder that holds the backup sets";
inline constexpr const char* kHelpVerifyMode =
    "read every backup file below the sources as a restore would and report the damaged ones; writes nothing";
inline constexpr const char* kHelpVerifySource =
    "backup files, folders, archives, ARCHIVE.zip/folder or members as ARCHIVE.zip/path/in/archive";
inline constexpr const char* kHelpListMode = "name what a restore would take, one line each; reads and writes no file";
inline constexpr const char* kHelpListFilesMode = "list the backup files or archive members named";
inline constexpr const char* kHelpListDirMode = "list everything below a backup folder, an archive or ARCHIVE.zip/folder";
inline constexpr const char* kHelpListScheduleMode =
    "list the copies a restore of the backup sets below BASE would take for a day, with their sets";
// "As they are found" is a promise about order: results are not sorted, unlike those of versions.
inline constexpr const char* kHelpFindMode =
    "find backup files by name and date below a folder, inside zip archives too, as they are found";
inline constexpr const char* kHelpFindSource = "a backup folder, an archive or ARCHIVE.zip/folder";
// Matching both forms means that the mask report.docx finds report.docx.gz, and *.gz finds it as
// well.
inline constexpr const char* kHelpName =
    "wildcard mask of the file name (* and ?, no regard to case), matched with and without .gz, .gze or .enc";
inline constexpr const char* kHelpNewer = "only files written on that day (UTC) or later";
// The bound is exclusive, while --newer includes its day. The same day given to both therefore
// matches nothing, and one day is searched by giving --older the day after.
inline constexpr const char* kHelpOlder = "only files written before that day (UTC)";
inline constexpr const char* kHelpVersionsMode = "list every copy of one file (or of the files below a folder) in the backup sets";
// The drive is an ordinary folder in a set, so the path starts with "C/" and not with "C:".
inline constexpr const char* kHelpVersionPath =
    "the file or folder as it lies in a backup set, e.g. C/docs/report.docx (with or without .gz, .gze or .enc)";
inline constexpr const char* kHelpDateFrom = "only copies written on that day (UTC) or later";
// Inclusive, unlike --older of find: the same day for --date-from and --date-to selects the copies
// of that one day.
inline constexpr const char* kHelpDateTo = "only copies written on that day (UTC) or before";

// ---- help: the options ----
inline constexpr const char* kHelpTarget = "folder to restore into (created on request; an existing file there is refused)";
// Because the option is accepted, a restore's command line can be repeated as a list without
// removing its --target.
inline constexpr const char* kHelpTargetUnused = "not needed: a list has no target (taken and ignored)";
inline constexpr const char* kHelpDryRun =
    "make every decision of the restore and print it; write nothing, create no folder, ask no question about the "
    "target";
inline constexpr const char* kHelpOverwrite =
    "existing targets: always, older (only when the backup is newer) or never";
// With the default of 2, a backup newer by 2 s is still treated as equal and the target is kept;
// at 3 s the backup counts as newer. This matters only with --overwrite older.
inline constexpr const char* kHelpTolerance = "seconds a newer backup may differ and still count as equal";
inline constexpr const char* kHelpIgnoreDst = "with --overwrite older: ignore a difference of one hour";
inline constexpr const char* kHelpNoUnpack = "copy .gz and .gze files unchanged instead of unpacking them";
// States the default as well, because it is the less expected one: OverwriteProtected starts as
// true, and this option clears it.
inline constexpr const char* kHelpKeepReadonly =
    "do not overwrite write-protected targets (by default their read-only state is cleared when --overwrite "
    "lets them be replaced)";
inline constexpr const char* kHelpYes = "answer the questions with Yes (see below)";
inline constexpr const char* kHelpJson = "write the result as one JSON object (schema below)";
inline constexpr const char* kHelpQuiet = "write only errors and the summary";
inline constexpr const char* kHelpPasswordFile = "read the password from FILE";
inline constexpr const char* kHelpPasswordCommand = "take the password from the output of CMD";

// ---- help: the text below the options ----
inline constexpr const char* kHelpPasswords =
    "Passwords (for .enc and .gze files and AES-encrypted zip members), first found wins:\n"
    "  --password-file FILE     the first line of FILE (without its line end)\n"
    "  --password-command CMD   the first line that CMD, run by /bin/sh -c, writes to its standard output\n"
    "  QVRESTORE_PASSWORD       the environment variable (removed from the environment at start)\n"
    "  terminal prompt          on /dev/tty, without echo: type the password and press Enter (OK);\n"
    "                           press Enter on an empty line to choose s = Skip this file,\n"
    "                           c = Cancel the restore, or Enter to type again; for an .enc file also\n"
    "                           o = OK without a password (the file is copied still encrypted, with\n"
    "                           \".enc\" added; a .gze file or a zip member cannot be restored without\n"
    "                           its password, so there is no o for them); Ctrl-D or Ctrl-C = Cancel.\n"
    "  A password from a file, a command or the environment is tried once per encrypted file: a file it\n"
    "  does not open is an error (\"Decryption failed: wrong password or damaged data\") and the run goes on.\n"
    "  With no password source and no terminal, every encrypted file is an error\n"
    "  (\"Decryption failed: no password given\"). An empty password counts as none.";
// The status 3 named here is esCancelled, which a No shares with a cancelled or stopped run.
inline constexpr const char* kHelpQuestions =
    "Questions (create a missing target folder, restore into a non-empty one, start the restore):\n"
    "  --yes answers Yes. Otherwise they are asked on the terminal (Enter = Yes); without a terminal\n"
    "  they are answered No and the run ends with exit status 3.";
// The doubled backslash makes the help print \x1b as four visible characters; a single one would
// send a real escape character to the terminal.
inline constexpr const char* kHelpOutput =
    "Output: every failure, with its cause, and the summary go to standard output (\"Error restoring file: PATH\",\n"
    "then three blanks and the reason; then \"N files copied - N errors\", counting every failure listed, and,\n"
    "when there were any, \"N kept by the overwrite rule, N skipped\"). A source that does not exist or holds\n"
    "nothing to restore, and a folder that cannot be read, are failures too. Control characters in names are\n"
    "written as escapes (\\x1b). On a terminal a live line on standard error shows the current file, bytes\n"
    "done, rate and files done; without a terminal each file's name is written to standard error as a line\n"
    "instead. --quiet writes only errors and the summary.";
inline constexpr const char* kHelpJson1 =
    "--json writes one JSON object to standard output instead of the text (names exactly as they are; bytes\n"
    "that are not UTF-8 as \\udc80-\\udcff):";
// The quoted states and reasons are the literals returned by StateName and CauseName in
// ItemText.cpp. They are part of the output format, so translations leave them as they are, and a
// new cause has to be added in both places. The closing null is CauseName's result for icNone.
inline constexpr const char* kHelpJsonValues =
    "  STATUS: \"ok\" (everything asked for was restored or kept), \"errors\" (some item failed, or nothing\n"
    "  was found), \"cancelled\" (Cancel at a prompt, Ctrl-C or SIGTERM), \"declined\" (a question answered\n"
    "  No), \"refused\" (the target lies inside the folder to restore).\n"
    "  STATE: \"restored\", \"kept\" (by the overwrite rule), \"skipped\" (Skip, Cancel or Stop), \"failed\".\n"
    "  REASON: kept: \"never\", \"not-newer\" (time_diff = backup - target, seconds), \"one-hour\";\n"
    "  skipped: \"skipped-by-user\", \"cancelled\", \"stopped\"; failed: \"read-only-kept\", \"not-found\",\n"
    "  \"not-a-file\", \"gzip-header\", \"not-in-archive\", \"no-member\", \"folder-unreadable\",\n"
    "  \"folder-link\", \"no-password\", \"wrong-password\", \"same-target\",\n"
    "  or null when the code says it all.";
// The line "Error checking file: " replaces the restore's "Error restoring file: ", while the
// reasons below it are the same.
inline constexpr const char* kHelpVerifyOutput =
    "Every file is read as its restore reads it: the gzip header, the deflate data, the CRC-32 and length, the\n"
    "authentication code of an encrypted record, a member's CRC and sizes; nothing is written anywhere. Each\n"
    "damaged or unreadable file is listed on standard output (\"Error checking file: PATH\", then three blanks\n"
    "and the reason a restore would give), then \"N files checked - N errors\". Exit status 0: everything is\n"
    "good; 1: damage found (or a source is missing).";
// Sending failures and the summary to standard error leaves only file lines on standard output, so
// these can be piped to another program.
inline constexpr const char* kHelpListOutput =
    "One line per file on standard output: time of the backup copy (UTC), its size in the backup (bytes), its\n"
    "stored form, for a schedule the backup set it lies in, and its path (give it to \"files\" to restore it).\n"
    "Sources that yield nothing go to standard error; the summary too. --json writes one JSON object instead.";
// A place that could not be searched gives status 1 even when files were found, so a status of 0
// also says that the search was complete.
inline constexpr const char* kHelpFindOutput =
    "Each file found is written to standard output at once, one line each (time UTC, size in the backup,\n"
    "stored form, path; a member as ARCHIVE.zip/path/in/archive, which \"files\" restores). Folders and\n"
    "archives that cannot be read go to standard error. Ctrl-C ends the search at once. Exit status 0: found\n"
    "something; 1: nothing found, or a place could not be searched; 3: stopped.";
// The order by path, then time puts the copies of one file next to each other, oldest first,
// whichever sets they lie in.
inline constexpr const char* kHelpVersionsOutput =
    "BASE holds the backup sets (every visible folder). One line per copy, sorted by path, then time: the time\n"
    "(UTC), the size in the backup, the stored form, the set and the copy's path, which \"files\" restores.\n"
    "Exit status 0: copies found; 1: none, or a folder could not be read; 3: stopped.";
inline constexpr const char* kHelpStop =
    "Ctrl-C or SIGTERM stops the run: the file being written is abandoned (an existing target stays as it\n"
    "was), the summary is written and the exit status is 3. A second Ctrl-C ends the program at once.";
// Repeats the values of TExitStatus in words; scripts depend on these numbers, so the enum and
// this text change together.
inline constexpr const char* kHelpExitStatus =
    "Exit status: 0 everything asked for was restored or kept, 1 some items failed or were not found (or\n"
    "the output could not be written), 2 usage, 3 cancelled or declined.";

}  // namespace qv::clitexts
