// UnitReplies: the one reading of what a unit's FTP reply means, used wherever a reply is weighed:
// in the engine's outcome of a transfer, right after a cut upload, at a start's removal of what
// earlier runs left, in the judgement of a file (UnitFileJudgement) and in the way an upload takes.
// Each reading takes one reply's code and its own line, never another reply's. A 550 serves for
// "no such file", "not allowed" and "busy" alike: only its words tell a passing one from a
// refusal. Pure; any thread.
#pragma once

#include <string>

namespace unitreplies {

/// What one reply says.
enum class Meaning {
    None,          ///< no final reply came (code 0)
    Positive,      ///< 1xx to 3xx: the unit did it, or goes on
    Passing,       ///< the moment's or the storage's trouble (a 4xx, 421, a full disk or quota, a
                   ///< "550 File busy."): another try may pass, and it says nothing of the file
    LacksCommand,  ///< 500, 502 or 504: the unit has no such command
    Refused,       ///< any other 5xx: the unit's word for good on this file
};

/// The meaning of the final reply `code` whose line is `line` ("550 Permission denied.").
Meaning meaningOf(long code, std::string const& line);

/// True for a reply by which the unit said no to what was asked (4xx, 5xx, 421 among them: the
/// unit will not serve the session), but not for one about a data connection (425, 426), which is
/// the network's trouble.
bool isRefusal(long code);

/// True when the reply `code` with line `line` turns a session away while the unit is busy with
/// others: 421, or a 530 that speaks of too many clients or connections (not a refused login).
bool turnsSessionAway(long code, std::string const& line);

/// A 2xx: the unit did what was asked (a STOR's 226, an RNTO's 250).
bool completed(long code);
/// A 1xx to a STOR: the unit opened the file and waits for the data.
bool preliminary(long code);
/// A 350: the unit waits for the command that completes this one (RNFR before RNTO).
bool awaitsNext(long code);
/// Any 4xx or 5xx: the unit did not do what was asked.
bool negative(long code);
/// 425 or 426: the unit opened no data connection, or lost it; the command may have made its file.
bool dataConnectionFailed(long code);

/// The step of an upload under a temporary name that the reply answers.
enum class Step {
    StoreTemporary,  ///< the STOR under the temporary name
    RenameFrom,      ///< RNFR of the temporary, just written whole
    RenameTo,        ///< RNTO of the target's own name
};

/// What a refusal says of that way of uploading.
enum class Way {
    Open,        ///< nothing against the way: the upload fails with the unit's reply
    ThisUpload,  ///< the rename onto this target was refused: this upload goes under its own name
    Refused,     ///< the unit refuses the temporary name or the rename as such, for every upload
};

/// The meaning for the way of `code` (with the reply line `line`) to `step`. A unit that hides
/// dot-names or takes no rename says so in the codes of a refusal; a passing reply says something
/// about this file or this moment, and the way stays good.
Way wayAfter(Step step, long code, std::string const& line);

}  // namespace unitreplies
