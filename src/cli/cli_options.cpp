#include "cli/cli_options.h"

#include "cli/colour.h"

#include <QCommandLineParser>

#include <algorithm>

namespace posflash {

namespace {

// clang-format off
const std::vector<CliOption> kOptions = {
    {"font"}, {"lang", "lang"}, {"port", "port"}, {"net"}, {"ip", "ip"}, {"mac", "mac"},
    {"via-app"}, {"all"}, {"watch"}, {"inboot"}, {"usb-path", "path"},
    {"serial-prefix", "prefix"}, {"json"}, {"retries", "N", "0"}, {"operator", "name"},
    {"station", "name"}, {"label", "label"}, {"limit", "N"}, {"since", "time"},
    {"until", "time"}, {"outcome", "outcome"}, {"format", "format"}, {"shift", "ID"},
    {"color", "when", "auto"}, {"link-timeout", "seconds", "120"}, {"records", "URI"},
    {"central"}, {"verbose"}, {"out", "FILE"}, {"sha256", "hex"},
    {"recipe", "RECIPE"}, {"mode", "mode"}, {"image", "FILE"}, {"name", "NAME"},
    {"expires", "TIME"}, {"label-pattern", "RE"}, {"label-required"}, {"key", "SECRETKEY"},
    {"sequence", "N"}, {"records-batch", "N", nullptr, true}, {"compliance", "NAME"},
    {"skip-current"}, {"window", "HH:MM-HH:MM"}, {"timezone", "ZONE"},
    {"verify-back", "seconds"}, {"dry-run"},
};
// clang-format on

constexpr HelpRow kLang{"lang", "--lang en|zh", "language of the messages (default: the locale's)"};
constexpr HelpRow kHelp{"help", "-h, --help", "this help"};
constexpr HelpRow kRecords{"records", "--records URI",
                           "the line's records database (else POSFLASH_RECORDS)"};

const std::vector<CliCommand> kCommands = {
    {"download",
     "load a firmware or font file into one printer or several",
     "usage: posflash-cli download [--font] [--lang en|zh] [--json] [--color WHEN]\n"
     "                             [--link-timeout S] [UNIT OPTIONS] [--label L ...]\n"
     "                             --port COMn|DEVICE [--port ...] FILE\n"
     "       posflash-cli download [--font [--via-app]] [--lang en|zh] [--json] [--color WHEN]\n"
     "                             [--link-timeout S] [UNIT OPTIONS] [--label L ...]\n"
     "                             --net --ip A.B.C.D --mac XX-XX-XX-XX-XX-XX\n"
     "                             [--ip A.B.C.D --mac XX-.. ...] FILE\n"
     "       posflash-cli download [--font] [--lang en|zh] [--json] [--color WHEN]\n"
     "                             [--link-timeout S] [UNIT OPTIONS] (--all | --watch [--inboot])\n"
     "                             [--usb-path P ...] [--serial-prefix S] FILE\n"
     "       UNIT OPTIONS: [--recipe RECIPE] [--retries N] [--operator NAME]\n"
     "                     [--station NAME]\n"
     "       ROLLOUT, with --net: [--skip-current] [--inboot] [--verify-back S]\n"
     "                            [--window HH:MM-HH:MM [--timezone ZONE]] [--dry-run]\n",
     "Loads FILE, a firmware program (or with --font a font), into a printer's boot\n"
     "loader, or into several printers at once, each on its own.\n",
     {{"where the printers are:",
       {{"port", "--port COMn|DEVICE",
         "a COM number (COM1 to COM255, see 'posflash-cli list')\n"
         "or a serial device node; repeat it for several printers"},
        {"net", "--net", "over the network: an --ip and a --mac for each printer"},
        {"ip", "--ip A.B.C.D", "the printer's IP address"},
        {"mac", "--mac XX-XX-XX-XX-XX-XX", "the printer's MAC address"},
        {"all", "--all", "every printer whose USB virtual COM port is present now"},
        {"watch", "--watch", "every printer as it is plugged in, until Ctrl-C"},
        {"inboot", "--inboot",
         "with --watch or --net, switch a printer that runs its\n"
         "firmware into its boot loader first"},
        {"usb-path", "--usb-path P",
         "with --all or --watch, only the printer on USB port P\n(as 1-1.2); repeatable"},
        {"serial-prefix", "--serial-prefix S",
         "with --all or --watch, only printers whose serial\nnumber starts with S"}}},
      {"what and how:",
       {{"font", "--font", "FILE is a font (1024-byte frames, no trailing sum)"},
        {"via-app", "--via-app",
         "with --font --net, send the font through the running\n"
         "firmware's TCP connection, without its boot loader"},
        {"link-timeout", "--link-timeout S",
         "fail a printer whose boot loader has not answered\n"
         "within S seconds (1 to 86400; one printer: wait until\n"
         "Ctrl-C, several: 120)"}}},
      {"a store's rollout, with --net (each printer ends current, updated, failed,\n"
       "pending or would-update; exit status 0 none failed or pending, 1 some failed,\n"
       "3 none failed and some pending, 2 refused before any printer):",
       {{"skip-current", "--skip-current",
         "leave out a printer whose last completed download in\n"
         "the history is this image (current)"},
        {"window", "--window HH:MM-HH:MM",
         "start nothing outside this daily window (22:00-05:00\n"
         "crosses midnight): checked once, at the start; outside\n"
         "it every printer is pending"},
        {"timezone", "--timezone ZONE",
         "the window's time zone, an IANA name such as\n"
         "Europe/Berlin (default: the system's)"},
        {"verify-back", "--verify-back S",
         "a completed printer is updated only when its firmware\n"
         "answers on TCP port 4000 within S seconds; else it\n"
         "failed (not-back)"},
        {"dry-run", "--dry-run",
         "send nothing: check the recipe and the image, look at\n"
         "each printer's firmware (a connection, no command)"}}},
      {"units, for the history:",
       {{"recipe", "--recipe RECIPE",
         "run under the signed line recipe RECIPE (its\n"
         "signature RECIPE.minisig beside it): the image, every\n"
         "printer's port and every label are checked against it\n"
         "before the first frame, and the history names it"},
        {"retries", "--retries N",
         "try a printer's update again up to N more times (0 to\n"
         "{most retries}; default: the recipe's retries, else 0) when it\n"
         "failed for a cause a second try can fix: silent,\n"
         "refused, wrong frame number, or disconnected and back\n"
         "within the link timeout; a bad image, a cancel or a stop\n"
         "never. Every attempt is a row of the history; the\n"
         "result is the last attempt's"},
        {"operator", "--operator NAME", "who runs the downloads"},
        {"station", "--station NAME", "this station (default: the host name)"},
        {"label", "--label L",
         "the unit's label, as scanned; with several printers\n"
         "(--port, --net) one for each, in their order"}}},
      {"output:",
       {{"json", "--json",
         "events as JSON Lines on standard output, errors too\n"
         "(the schema is docs/events.schema.json)"},
        {"color", "--color WHEN",
         "colour on a terminal: auto (the default: only when the\n"
         "output is a terminal and NO_COLOR is unset), always,\n"
         "never"},
        {"records", "--records URI",
         "sync the history to the line's records database in\n"
         "the background (else POSFLASH_RECORDS; see\n"
         "'posflash-cli help records')"},
        kLang,
        kHelp}}},
     "\nCtrl-C cancels (a frame in flight finishes its resends, the closing frames go on);\n"
     "a second Ctrl-C stops at once.\n",
     nullptr,
     true},
    {"printers",
     "the printers this PC reaches, whether they answer, and what each last received",
     "usage: posflash-cli printers [--net --ip A.B.C.D --mac XX-.. [--ip .. --mac .. ...]]\n"
     "                             [--all] [--records URI [--station NAME]] [--json]\n",
     "Lists each network printer named and, with --all, every USB printer present:\n"
     "whether its firmware answers (a connection to its TCP port 4000, closed\n"
     "without a command; a USB printer: present), and the image it last received\n"
     "completely, with its recipe, from this PC's history and, with an address,\n"
     "the line's records.\n",
     {{"options:",
       {{"net", "--net", "network printers: an --ip and a --mac for each"},
        {"ip", "--ip A.B.C.D", "the printer's IP address"},
        {"mac", "--mac XX-XX-XX-XX-XX-XX", "the printer's MAC address"},
        {"all", "--all", "every printer whose USB device is present"},
        {"records", "--records URI",
         "the line's records (else POSFLASH_RECORDS): the newest\n"
         "of their rows and this PC's history answers"},
        {"station", "--station NAME", "this station in the records (default: the host name)"},
        {"json", "--json", "one JSON line on standard output"},
        kLang,
        kHelp}}},
     "\nexit status: 0 listed, 2 a usage error\n"},
    {"inboot",
     "switch a printer that runs its firmware into its boot loader",
     "usage: posflash-cli inboot [--lang en|zh] (--port COMn|DEVICE [--port ...] |\n"
     "                                           --net --ip A.B.C.D [--ip ...])\n",
     "Sends a printer that runs its application firmware the command that\n"
     "restarts it into its boot loader, ready for a download.\n",
     {{"options:",
       {{"port", "--port COMn|DEVICE", "the printer's COM number or device node; repeatable"},
        {"net", "--net", "over the network"},
        {"ip", "--ip A.B.C.D", "the printer's IP address; repeatable"},
        kLang,
        kHelp}}},
     "\nexit status: 0 sent to every printer, 1 not sent to one or more, 2 a usage error\n"},
    {"list",
     "the printers present and the COM-number map",
     "usage: posflash-cli list [--json]\n",
     "Lists the printers' USB devices present now, the COM number and\n"
     "device node of each virtual COM port, and the COM-number map.\n",
     {{"options:", {{"json", "--json", "one JSON object on standard output"}, kHelp}}},
     "\nexit status: 0 listed, 1 the USB devices could not be read, 2 a usage error\n"},
    {"check",
     "what a download of a file would send, without a printer",
     "usage: posflash-cli check [--font] [--json] [--lang en|zh] FILE\n",
     "Says what a download of FILE would send, without a printer: its size,\n"
     "kind, data frames, a program's trailing sum and the CRC-16, or why a\n"
     "download would refuse it.\n",
     {{"options:",
       {{"font", "--font", "judge FILE as a font"},
        {"json", "--json", "one JSON object on standard output, errors too"},
        kLang,
        kHelp}}},
     "\nexit status: 0 it would be sent, 2 it would be refused or a usage error\n"},
    {"history",
     "the recorded downloads",
     "usage: posflash-cli history [--format table|json|csv | --json] [--limit N]\n"
     "                            [--operator NAME] [--station NAME] [--label L]\n"
     "                            [--outcome OUTCOME] [--since TIME] [--until TIME]\n"
     "                            [--shift ID] [--mode production|engineering]\n"
     "                            [--central [--records URI]]\n",
     "Lists the recorded downloads, newest first. The table ends with the\n"
     "first-pass and final yield of the units listed.\n",
     {{"options:",
       {{"format", "--format FORMAT",
         "table (the default), json (one JSON object\n"
         "per download, docs/history.schema.json) or\n"
         "csv (the same fields, a header row, RFC 4180\n"
         "quoting)"},
        {"json", "--json", "the same as --format json"},
        {"limit", "--limit N", "the newest N downloads only"}}},
      {"filters (all that are given must hold):",
       {{"operator", "--operator NAME", "downloads run by NAME"},
        {"station", "--station NAME", "downloads run on the station NAME"},
        {"label", "--label L", "downloads of the unit labelled L"},
        {"outcome", "--outcome OUTCOME", "completed, failed, cancelled or refused"},
        {"since", "--since TIME",
         "started at TIME or later: a local date\n(2026-03-31) or date and time "
         "(2026-03-31T14:30)"},
        {"until", "--until TIME", "started before TIME; a date alone includes\nthat day"},
        {"shift", "--shift ID", "downloads of the production window's shift ID"},
        {"mode", "--mode MODE",
         "production (downloads without an engineering\n"
         "recipe) or engineering (under a recipe of that\n"
         "mode)"}}},
      {nullptr,
       {{"central", "--central",
         "the line's records (every station's), read\n"
         "from --records URI or POSFLASH_RECORDS; the\n"
         "filters apply to what they hold"},
        kRecords,
        kHelp}}},
     ""},
    {"report",
     "a shift report: yields, failure causes, times (HTML, PDF, CSV)",
     "usage: posflash-cli report [--format html|pdf|csv] [--out FILE] [--lang en|zh]\n"
     "                           [--operator NAME] [--station NAME] [--label L]\n"
     "                           [--since TIME] [--until TIME] [--shift ID] [--sha256 HEX]\n"
     "                           [--central [--records URI]]\n"
     "       posflash-cli report --compliance NAME --central [--records URI]\n"
     "                           [--format html|csv|json] [--out FILE] [--lang en|zh]\n",
     "A shift report a supervisor reads at a glance: the period, stations and\n"
     "images; units and attempts; first-pass and final yield per station and\n"
     "shift (or day); a Pareto of the failure causes with their remedies; the\n"
     "median and 95th percentile time per unit; retries; the ports with the most\n"
     "failures.\n"
     "With --compliance, which printer of the line's records runs the image of\n"
     "the recipe NAME, per store and in all: current, on an older image,\n"
     "failed, pending, never under the recipe, and the printers not current.\n",
     {{"options:",
       {{"format", "--format FORMAT",
         "html (one file, charts inline, nothing fetched,\n"
         "prints on A4), pdf or csv (one row per unit); by\n"
         "default the --out name's ending, else html"},
        {"out", "--out FILE",
         "the file to write; without it (or -) standard\n"
         "output, which a PDF cannot use"},
        {"lang", "--lang en|zh", "language of the report (default: the locale's)"},
        {"compliance", "--compliance NAME",
         "a rollout's report of the recipe NAME over the\n"
         "line's records (with --central; html, csv or\n"
         "json, one object); takes no filter"}}},
      {"filters (all that are given must hold), as for 'posflash-cli history':",
       {{"operator", "--operator NAME", "units run by NAME"},
        {"station", "--station NAME", "units run on the station NAME"},
        {"label", "--label L", "the unit labelled L"},
        {"since", "--since TIME", "started at TIME or later (2026-03-31, 2026-03-31T14:30)"},
        {"until", "--until TIME", "started before TIME; a date alone includes that day"},
        {"shift", "--shift ID", "the units of the production window's shift ID"},
        {"sha256", "--sha256 HEX", "units loaded with the image of this SHA-256"}}},
      {nullptr,
       {{"central", "--central",
         "the line's records (every station's), through the\n"
         "views of 'records init' (docs/records.md)"},
        kRecords,
        kHelp}}},
     "\nexit status: 0 written, 1 the history or records could not be read or the\n"
     "file not written, 2 a usage error\n"},
    {"recipe",
     "line recipes: make, show, sign and fetch the approval of an image",
     "usage: posflash-cli recipe make --image FILE --name NAME [--font]\n"
     "                                [--mode production|engineering] [--expires TIME]\n"
     "                                [--port P ...] [--label-pattern RE] [--retries N]\n"
     "                                [--label-required] [--sequence N | --records URI]\n"
     "                                --out RECIPE\n"
     "       posflash-cli recipe show RECIPE\n"
     "       posflash-cli recipe sign --key SECRETKEY RECIPE\n"
     "       posflash-cli recipe fetch NAME [--records URI] [--out FILE]\n",
     "A recipe approves one image for a line: a small JSON file, signed with\n"
     "minisign (RECIPE.minisig beside it), that every station enforces with\n"
     "'download --recipe' and the production window. See docs/recipes.md.\n",
     {{nullptr,
       {{"", "make", "write a recipe for the image FILE"},
        {"", "show", "print RECIPE and whether its signature verifies under\na trusted key"},
        {"", "fetch",
         "the recipe NAME a production window would run, from the\n"
         "line's records (or the copy kept here), with the same\n"
         "checks: its signed name, its sequence, the station's mark"},
        {"", "sign", "sign RECIPE as minisign -S does (RECIPE.minisig)"}}},
      {"make:",
       {{"image", "--image FILE", "the approved image"},
        {"name", "--name NAME", "the recipe's name"},
        {"font", "--font", "the image is a font"},
        {"mode", "--mode MODE",
         "production (the default) or engineering: engineering\n"
         "units stay out of the yields"},
        {"expires", "--expires TIME",
         "when the recipe ends, ISO 8601 with its offset\n"
         "(2027-03-01T06:00:00+08:00)"},
        {"port", "--port P",
         "a port units may be on (COMn, a device node, a USB\n"
         "path, a MAC address); repeatable; none: any"},
        {"label-pattern", "--label-pattern RE",
         "a regular expression every whole label must match"},
        {"retries", "--retries N", "a unit's further attempts (0 to {most retries})"},
        {"label-required", "--label-required", "every unit needs a label"},
        {"sequence", "--sequence N",
         "the approval's number, above every earlier one of NAME;\n"
         "without it: one more than the newest published (--records)"},
        {"out", "--out RECIPE", "the recipe file to write"}}},
      {"fetch:",
       {kRecords,
        {"out", "--out FILE", "also write the verified recipe to FILE and FILE.minisig"}}},
      {"sign:",
       {{"key", "--key SECRETKEY",
         "minisign's secret key (its password from\n"
         "POSFLASH_KEY_PASSWORD, else asked on the terminal)"},
        kLang,
        kHelp}}},
     "\nexit status: 0 done (show: it verifies), 1 a file not written or fetch refused,\n"
     "2 refused (show: it does not verify) or a usage error\n",
     "usage: posflash-cli recipe make|show|sign|fetch ... (see 'posflash-cli help recipe')\n"},
    {"records",
     "the line's records in PostgreSQL: init, sync, publish-recipe, grant-station",
     "usage: posflash-cli records init|sync|status [--records URI] [--verbose]\n"
     "       posflash-cli records publish-recipe [--records URI] RECIPE\n"
     "       posflash-cli records grant-station [--records URI] ROLE STATION\n"
     "       posflash-cli records revoke-station [--records URI] ROLE\n",
     "The line's records: every station's history in one PostgreSQL table.\n",
     {{nullptr,
       {{"", "init", "make or migrate the line's schema (run it once, as the\ndatabase's owner)"},
        {"", "sync",
         "send this station's downloads not sent yet, then end (for\n"
         "cron or posflash-records-sync.timer)"},
        {"", "status",
         "how many of this station's downloads reached the line, and\n"
         "those its server refused (set aside, with its words)"},
        {"", "publish-recipe",
         "store the signed recipe RECIPE (and RECIPE.minisig) for\n"
         "the production windows started with --recipe-from-records;\n"
         "each station verifies it with its own trusted keys"},
        {"", "grant-station",
         "let the database role ROLE send the rows of STATION, and\n"
         "only those, and read the yields (as the database's owner)"},
        {"", "revoke-station", "take the station and those rights back from ROLE"}}},
      {"options:",
       {{"records", "--records URI",
         "postgresql://user[:password]@host[:port]/db?sslmode=...,\n"
         "key=value pairs, or a service name; else the environment\n"
         "variable POSFLASH_RECORDS. No password: ~/.pgpass or\n"
         "PGPASSFILE. connect_timeout is 5 s unless given."},
        {"verbose", "--verbose", "say each batch sent"},
        kHelp}}},
     "\nWith an address set, 'download' syncs in the background too, and 'history\n"
     "--central' reads the line's records. See docs/records.md.\n"
     "\nexit status: 0 sent (or nothing to send), 1 not sent (offline, refused) or a\n"
     "record set aside, 2 a usage error\n"},
    {"help",
     "this help, or a command's: posflash-cli help COMMAND",
     "usage: posflash-cli help [COMMAND]\n"
     "       posflash-cli COMMAND --help\n",
     "Shows the commands, or one command's synopsis and options.\n",
     {},
     "",
     "usage: posflash-cli help [COMMAND]\n"},
};

} // namespace

const std::vector<CliOption>& CliOptions() {
    return kOptions;
}

const std::vector<CliCommand>& CliCommands() {
    return kCommands;
}

const CliCommand* FindCliCommand(const QString& name) {
    const auto found = std::find_if(kCommands.begin(), kCommands.end(),
                                    [&](const CliCommand& c) { return name == c.name; });
    return found == kCommands.end() ? nullptr : &*found;
}

QStringList HintedOptionNames() {
    QStringList names;
    for (const CliOption& option : kOptions)
        if (!option.hidden)
            names << QString::fromLatin1(option.name);
    return names;
}

QString CliArguments::value(const QString& name) const {
    const QStringList given = given_.value(name);
    return given.isEmpty() ? defaults_.value(name) : given.last();
}

QStringList CliArguments::values(const QString& name) const {
    if (given_.contains(name))
        return given_.value(name);
    return defaults_.contains(name) ? QStringList{defaults_.value(name)} : QStringList{};
}

Result<CliRequest> ReadCliArguments(const QStringList& arguments, const QString& defaultLanguage) {
    const auto usage = [](const QString& why) {
        return Error{kUsageError, why, {}, ErrorDomain::Input};
    };
    // Qt's parser reads the words (and words their errors as users know them); it needs no
    // application object for that.
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    CliRequest request;
    CliArguments& args = request.args;
    for (const CliOption& o : kOptions) {
        const QString name = QString::fromLatin1(o.name);
        const QString fallback =
            name == QLatin1String("lang") ? defaultLanguage : QString::fromLatin1(o.defaultValue);
        parser.addOption(QCommandLineOption(name, {}, QString::fromLatin1(o.valueName), fallback));
        if (o.valueName && !fallback.isEmpty())
            args.defaults_.insert(name, fallback);
    }
    if (!parser.parse(arguments))
        return usage(parser.errorText());
    for (const CliOption& o : kOptions)
        if (const QString name = QString::fromLatin1(o.name); parser.isSet(name))
            args.given_.insert(name, o.valueName ? parser.values(name) : QStringList{});
    args.positional_ = parser.positionalArguments();
    const QStringList& words = args.positional_;
    // "help COMMAND" and "COMMAND --help" alike; a command that does not exist is a usage error.
    const bool helpCommand = !words.isEmpty() && words[0] == QLatin1String("help");
    if (parser.isSet(QStringLiteral("help")) || helpCommand) {
        const QStringList asked = helpCommand ? words.mid(1) : words.mid(0, 1);
        if (asked.size() > 1)
            return usage(QStringLiteral("help takes one COMMAND"));
        if (!asked.isEmpty() && !FindCliCommand(asked[0]))
            return usage(QStringLiteral("unknown command %1").arg(asked[0]));
        request.ask = CliRequest::Ask::Help;
        request.helpTopic = asked.value(0);
        return request;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        request.ask = CliRequest::Ask::Version;
        return request;
    }
    if (words.isEmpty())
        return usage({});
    if (args.value("lang") != QLatin1String("en") && args.value("lang") != QLatin1String("zh"))
        return usage(QStringLiteral("--lang is en or zh"));
    if (!ParseColourChoice(args.value("color")))
        return usage(QStringLiteral("--color is auto, always or never"));
    return request;
}

} // namespace posflash
