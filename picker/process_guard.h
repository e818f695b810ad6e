#ifndef KAV_PICKER_PROCESS_GUARD_H_
#define KAV_PICKER_PROCESS_GUARD_H_

namespace kav {

/// Makes the faults of the process around us harmless to a run, before it
/// starts: output that goes nowhere (a closed console, a pipe whose reader
/// has gone) and a limit on the size of files only make writes fail, never
/// end the process, so that a pick still reaches the selection file or is
/// said to have failed; and a standard descriptor that is closed is taken by
/// /dev/null, so that neither file the run opens can land on it and receive
/// the console's text. Does nothing where the system has no such faults.
/// Cannot fail: a step the system refuses is left as it was.
void keep_faults_harmless();

}  // namespace kav

#endif  // KAV_PICKER_PROCESS_GUARD_H_
