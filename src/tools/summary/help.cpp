// hgrvet-summary's --help text and option table.
#include "tools/summary/summary.h"

namespace hgrvet::tools::summary {

// Names the options that summarize() looks up by these same strings, so a name changed here has to
// be changed there and in the help text too. The --help and --version of the text are not in this
// table.
const std::vector<OptionDef>& options() {
  // Each entry has 0 for its short letter and true for a value that follows, which matches the
  // text: the five are written in their long form with an argument. The vector is built at the
  // first call and the returned reference stays valid until the program ends.
  static const std::vector<OptionDef> o = {
      {"units", 0, true}, {"csv", 0, true}, {"chart", 0, true}, {"report", 0, true}, {"manifest", 0, true}};
  return o;
}

// The text is fixed and has no values filled in, so its figures must be kept in step with the code
// by hand. The decimals it promises are those of et_text() and precip_text(): 123 thousandths of
// an inch become 3.1242 mm, and 12 hundredths become 3.048 mm. The column names it lists for the
// table across stations end in _in because that is the default unit; in the HTML table the ending
// follows --units.
std::string help_text() {
  // The raw literal keeps its line breaks and quotes as typed, so the lines have to be wrapped by
  // hand to the width the terminal should show.
  return R"HELP(Usage: hgrvet-summary OUTPUT [--units in|mm] [--csv FILE] [--chart FILE.svg] [--report FILE.html]
       hgrvet-summary OUTPUT... | --manifest MANIFEST.csv [--units in|mm] [--csv FILE] [--chart FILE.svg]
                      [--report FILE.html]

Reads hgrvet's output file (station name, the ETrs coefficients, one line per
day) with hgrvet's own formats and writes, on standard output, the monthly and
annual totals of ETos, ETrs and precipitation with their day counts.

Totals are sums of the values as hgrvet printed them (thousandths of an inch
for ET, hundredths for precipitation), so they agree with a hand sum of the
file; in mm they are those sums times 25.4, exactly (ET to 0.0001 mm,
precipitation to 0.001 mm). hgrvet copies precipitation from its input file in
whatever unit that file uses: "in" here means the unit of the input file.

Given more than one output file, or the outputs of a batch's manifest
(--manifest, its output column), it writes one table across stations as CSV
(on standard output, or in --csv FILE): a row per output file and year,
  station,output,year,days,etos_in,etrs_in,precip_in
with the station name of the output's first line and the sums of that year's
printed values; --chart draws annual ETos per station. With --manifest, a row
whose coefficient block's description shares no word with that name (as
hgrvet-check compares them) is labelled "NAME [block N: DESCRIPTION]", and a
warning names the blocks that match.

Options:
  --units in|mm    unit of the table and the CSV file (default in)
  --csv FILE       also write the daily series with a header row and units:
                   date, day of year, etos, etrs, precip (- for standard output,
                   and the table then goes to standard error; also for --chart)
  --chart FILE.svg also write an SVG chart of daily ETos and ETrs and the
                   monthly totals (across stations: annual ETos per station)
  --report FILE.html  also write the totals as one page to open and share:
                   the monthly and annual tables and their charts (across
                   stations: one row per station-year and a chart of annual
                   ETos); one self-contained file, no script, nothing outside
                   it, printed on A4
  --manifest FILE  the output files of a batch's manifest, for the table
                   across stations
  --help           show this text
  --version        show the version

Only the output of a whole run of hgrvet is summed: the first daily line is
day 1 of its year, each line the day after the line before (every year its
365 or 366 days by hgrvet's leap-year rule, each line's month and day those
of its day of the year), the last line the last day of its year, and the file
ends with CR LF; a file that changed while it was read (its size or its time
of last change) is refused. With --manifest each output also covers the study
period of its row's input (BEGIN and END1 of the input's header), and a row
that hgrvet-batch records as stale (its station, input or coefficient block
changed since its output was made, or the output rewritten) is refused as a
missing output is. One output
named twice (two rows, a symbolic or a hard link) is refused, and --csv and
--chart may name no file the manifest names (inputs, outputs, coefficient
files). A refusal names the line and the mend: run hgrvet again for that
output (for a manifest's row: hgrvet-batch MANIFEST --only-missing).

Files are written through a temporary file renamed into place, and only when
every output file was read whole. Exit status: 0 done; 1 a file that is not
hgrvet's output or cannot be read or written; 2 a usage error.
)HELP";
}

}  // namespace hgrvet::tools::summary
