/*
 * Runs both generations of the Windows Task Scheduler interface inside the process. The 2.0
 * service maps task folders to directories under a root and tasks to .xml files, found by a
 * case-insensitive walk from that root. Its task objects hold just a folder and a name and read
 * the file again when asked, while run records and accounts sit in maps keyed by lowercased task
 * path. The 1.0 service keeps work items in memory: a caller edits a private copy, and Save puts
 * it back into the service. The 2.0 service must be connected before its folder and task calls,
 * and refusals are raised as OLE errors.
 */
#include "tasks/inprocess_scheduler.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "tasks/task_texts.hpp"
#include "tasks/task_errors.hpp"
#include "tasks/task_scheduler.hpp"
#include "tasks/task_xml.hpp"

namespace fs = std::filesystem;

namespace vr::tasks {

namespace {

// Folds A to Z only, so names that differ in the case of an accented letter stay different. The
// keys of runs, accounts and items_ go through here, so a lookup that skips it misses entries.
std::u16string Lower(const std::u16string& s) {
  std::u16string r = s;
  for (auto& c : r)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return r;
}

// Goes through a UTF-8 u8string because a path built from a plain std::string would be read in the
// platform's narrow encoding, which can garble non-ASCII names. NameOf is the reverse.
fs::path PathOf(const std::u16string& name) {
  std::string u8 = Utf16ToUtf8(name);
  return fs::path(std::u8string(u8.begin(), u8.end()));
}

std::u16string NameOf(const fs::path& p) {
  std::u8string s = p.filename().u8string();
  return Utf8ToUtf16(std::string(s.begin(), s.end()));
}

// A name becomes a file or directory name unchanged, so separators, wildcards, control characters
// and the dot entries are refused. A trailing dot or space is refused too: "Backup." fails while
// "Backup.1" passes.
bool ValidName(const std::u16string& n) {
  if (n.empty() || n == u"." || n == u"..") return false;
  for (char16_t c : n)
    if (c < 32 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
        c == u'>' || c == u'|')
      return false;
  return n.back() != u'.' && n.back() != u' ';
}

// Empty pieces are dropped, so leading, doubled and trailing backslashes do not matter: "\A\\B\"
// gives A and B. Both "\" and an empty path give no parts, which is how callers recognise the
// root.
std::vector<std::u16string> SplitPath(const std::u16string& path) {
  std::vector<std::u16string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find(u'\\', pos);
    if (end == std::u16string::npos) end = path.size();
    if (end > pos) parts.push_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

// The entry of `dir` whose name equals `name` ignoring case, of the wanted kind.
fs::path FindEntry(const fs::path& dir, const std::u16string& name, bool directory) {
  // With an error code the iterator of an unreadable directory is simply at its end, so that case
  // looks like "not found" and gives an empty path. Where the file system allows names differing
  // only in case, whichever comes first in directory order wins.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.is_directory() != directory) continue;
    if (Lower(NameOf(e.path())) == Lower(name)) return e.path();
  }
  return {};
}

// Reports no error: a file that cannot be opened gives the same empty string as an empty file, and
// it is left to the parser to judge it.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The bytes go to a sibling file that is then renamed over the target, so a reader meets the old
// text or the new one and not a half-written mix. A leftover ".xml.tmp" does not end in .xml, so
// GetTasks passes over it.
void WriteFileAtomically(const fs::path& p, const std::string& bytes) {
  fs::path tmp = p;
  tmp += ".tmp";
  {
    // The inner block closes the stream before the rename; Windows would normally refuse to rename
    // a file that is still open.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) RaiseOle(hr::kAccessDenied);
  }
  std::error_code ec;
  fs::rename(tmp, p, ec);
  if (ec) RaiseOle(hr::kAccessDenied);
}

// Local time in whole seconds, used when the service has no clock of its own set.
TDateTime SystemNow() {
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return UtcToLocal(UnixToDateTime(secs.count()));
}

}  // namespace

// ------------------------------------------------------------------ 2.0

class InProcessRegisteredTask : public RegisteredTaskPort {
 public:
  // The shared pointer keeps the service alive for as long as a caller holds the task.
  InProcessRegisteredTask(std::shared_ptr<InProcessTaskService2> s, std::u16string folder, std::u16string name)
      : s_(std::move(s)), folder_(std::move(folder)), name_(std::move(name)) {}
  std::u16string Name() override { return name_; }
  // The root folder is already a lone backslash, so it is not followed by a second one: "\" and
  // "A" give "\A", while "\Sub" and "A" give "\Sub\A".
  std::u16string Path() override { return folder_ == u"\\" ? u"\\" + name_ : folder_ + u"\\" + name_; }
  std::u16string Xml() override { return Definition().Xml(); }
  int32_t State() override { return Definition().Bool({"Settings", "Enabled"}, true) ? 3 : 1; }
  int32_t LastTaskResult() override { return s_->runs[Lower(Path())].lastResult; }
  TDateTime LastRunTime() override { return s_->runs[Lower(Path())].lastRun; }
  // Asks for one time from now up to the end of the calendar's range; 0 means that no further run
  // is due.
  TDateTime NextRunTime() override {
    TDateTime now = s_->clock ? s_->clock() : SystemNow();
    auto times = RunTimes(now, EncodeDate(9999, 12, 31), 1);
    return times.empty() ? 0 : times[0];
  }
  // Starts no program and ignores its argument. A run is only recorded: the time, a result of 0
  // and a higher count, which LastRunTime and LastTaskResult then report.
  void Run(const std::u16string&) override {
    if (!Definition().Bool({"Settings", "Enabled"}, true)) RaiseOle(hr::kTaskDisabled);
    if (!Definition().Bool({"Settings", "AllowStartOnDemand"}, true)) RaiseOle(hr::kAccessDenied);
    auto& r = s_->runs[Lower(Path())];
    r.lastRun = s_->clock ? s_->clock() : SystemNow();
    r.lastResult = 0;
    ++r.runs;
  }
  std::vector<SystemTime> GetRunTimes(const SystemTime& begin, const SystemTime& end, uint32_t count) override {
    std::vector<SystemTime> r;
    for (TDateTime t : RunTimes(SystemTimeToDateTime(begin), SystemTimeToDateTime(end), count))
      r.push_back(DateTimeToSystemTime(t));
    return r;
  }

 private:
  // Run times of the time, daily and weekly triggers of an enabled task in
  // [begin, end], earliest first (the other kinds have no fixed times).
  std::vector<TDateTime> RunTimes(TDateTime begin, TDateTime end, uint32_t count) {
    TaskDefinition d = Definition();
    std::vector<TDateTime> all;
    if (!d.Bool({"Settings", "Enabled"}, true)) return all;
    // One millisecond expressed in days. Date arithmetic on doubles leaves tiny errors, and
    // without this slack a run exactly on begin or stop could be lost.
    const double eps = 1.0 / 86400000.0;
    for (pugi::xml_node t : d.Triggers()) {
      if (!ParseXmlBool(NodeText(FindChild(t, "Enabled")), true)) continue;
      std::u16string sb = NodeText(FindChild(t, "StartBoundary")), eb = NodeText(FindChild(t, "EndBoundary"));
      if (sb.empty()) continue;
      TDateTime start, stop = end;
      // EndBoundary can only shorten the range. If either boundary cannot be read, this trigger is
      // skipped and the others still count.
      try {
        start = TaskDateToDateTime(sb);
        if (!eb.empty()) stop = std::min(stop, TaskDateToDateTime(eb));
      } catch (const vr::Exception&) {
        continue;
      }
      auto add = [&](TDateTime v) {
        if (v + eps >= begin && v <= stop + eps) all.push_back(v);
      };
      std::string kind = LocalName(t);
      if (kind == "TimeTrigger") {
        add(start);
      } else if (kind == "CalendarTrigger") {
        if (auto day = FindChild(t, "ScheduleByDay")) {
          int32_t n = std::max<int32_t>(1, StrToIntDef(NodeText(FindChild(day, "DaysInterval")), 1));
          TDateTime first = start;
          // Jumps straight to the first run at or after begin instead of stepping from start. With
          // n = 3 and begin 10.5 days after start, 10.5 / 3 = 3.5 rounds up to 4, so the first run
          // is start + 12. Subtracting eps stops rounding noise such as 3.0000000001 from skipping
          // a whole interval.
          if (begin > start) first = start + std::ceil((begin - start) / n - eps) * n;
          // The size limit ends the loop for a trigger without an end, since NextRunTime passes a
          // stop date in the year 9999.
          for (TDateTime v = first; v <= stop + eps && all.size() < count + 64u; v += n) add(v);
        } else if (auto week = FindChild(t, "ScheduleByWeek")) {
          int32_t n = std::max<int32_t>(1, StrToIntDef(NodeText(FindChild(week, "WeeksInterval")), 1));
          static const char* const days[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
          pugi::xml_node dow = FindChild(week, "DaysOfWeek");
          // Subtracting whole days keeps the time of day of start, so each base + dd below is a
          // complete run time and not a midnight.
          TDateTime weekStart = start - DayOfWeek(start);  // the Sunday of the first week
          for (int64_t w = 0; weekStart + w * 7 * n <= stop + 7 && all.size() < count + 64u; w += 1) {
            TDateTime base = weekStart + static_cast<double>(w) * 7 * n;
            if (base + 7 < begin) continue;
            // Days of the first week that lie before start are dropped. If start is a Wednesday,
            // Monday and Friday are ticked and n = 2, the first runs are that Friday and then the
            // Monday 12 days after start.
            for (int dd = 0; dd < 7; ++dd)
              if (FindChild(dow, days[dd]) && base + dd + eps >= start) add(base + dd);
          }
        }
      }
    }
    std::sort(all.begin(), all.end());
    if (all.size() > count) all.resize(count);
    return all;
  }

  // Read from disk on each call, so a task object made earlier sees a later registration. If the
  // file has gone in the meantime, the calls that need the definition raise "file not found".
  TaskDefinition Definition() {
    fs::path f = s_->TaskFile(folder_, name_);
    if (f.empty()) RaiseOle(hr::kFileNotFound);
    return TaskDefinition::FromXmlBytes(ReadFile(f));
  }
  std::shared_ptr<InProcessTaskService2> s_;
  std::u16string folder_, name_;
};

// No error code is passed here, so a root that cannot be created throws the standard filesystem
// exception instead of an OLE error.
InProcessTaskService2::InProcessTaskService2(fs::path root) : root_(std::move(root)) {
  fs::create_directories(root_);
}

void InProcessTaskService2::NeedConnection() const {
  if (!connected_) RaiseOle(static_cast<int32_t>(0x800704DD));  // ERROR_NOT_CONNECTED
}

// Only this computer can be reached: an empty name, ".", "localhost" or computerName in any case.
// A refused name leaves the connection state as it was.
void InProcessTaskService2::Connect(const std::u16string& server) {
  if (!server.empty() && Lower(server) != Lower(computerName) && server != u"." && Lower(server) != u"localhost")
    RaiseOle(static_cast<int32_t>(0x800706BA));  // RPC_S_SERVER_UNAVAILABLE
  connected_ = true;
}

std::u16string InProcessTaskService2::TargetServer() {
  NeedConnection();
  return computerName;
}

// Walks one part at a time and builds canonical from the names on disk, so "\sub\JOBS" can come
// back as "\Sub\Jobs". A missing part raises when mustExist is set; otherwise the result is an
// empty path and canonical is left unwritten.
fs::path InProcessTaskService2::FolderDir(const std::u16string& path, bool mustExist, std::u16string* canonical) const {
  NeedConnection();
  fs::path dir = root_;
  std::u16string canon;
  for (const auto& part : SplitPath(path)) {
    fs::path next = FindEntry(dir, part, true);
    if (next.empty()) {
      if (mustExist) RaiseOle(hr::kFileNotFound);
      return {};
    }
    dir = next;
    canon += u"\\" + NameOf(next);
  }
  if (canonical) *canonical = canon.empty() ? u"\\" : canon;
  return dir;
}

TaskFolderInfo InProcessTaskService2::GetFolder(const std::u16string& path) {
  std::u16string canon;
  FolderDir(path, true, &canon);
  return {canon == u"\\" ? u"\\" : canon.substr(canon.rfind(u'\\') + 1), canon};
}

// Missing parents are created on the way, and existing ones are passed through. Only the last part
// must be new: "\A\B" works when A exists and raises "already exists" when B does. The root has no
// parts and always exists.
TaskFolderInfo InProcessTaskService2::CreateFolder(const std::u16string& path) {
  NeedConnection();
  auto parts = SplitPath(path);
  if (parts.empty()) RaiseOle(hr::kAlreadyExists);
  fs::path dir = root_;
  std::u16string canon;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!ValidName(parts[i])) RaiseOle(hr::kInvalidName);
    fs::path next = FindEntry(dir, parts[i], true);
    if (next.empty()) {
      next = dir / PathOf(parts[i]);
      std::error_code ec;
      fs::create_directory(next, ec);
      if (ec) RaiseOle(hr::kAccessDenied);
    } else if (i + 1 == parts.size()) {
      RaiseOle(hr::kAlreadyExists);
    }
    dir = next;
    canon += u"\\" + NameOf(next);
  }
  return {NameOf(dir), canon};
}

void InProcessTaskService2::DeleteFolder(const std::u16string& path) {
  if (SplitPath(path).empty()) RaiseOle(hr::kAccessDenied);  // the root stays
  fs::path dir = FolderDir(path, true, nullptr);
  std::error_code ec;
  // Tasks and subfolders both block the deletion, as there is no recursive delete. If the
  // directory cannot be examined, is_empty gives false, so that case is reported as "not empty"
  // too.
  if (!fs::is_empty(dir, ec)) RaiseOle(hr::kDirNotEmpty);
  fs::remove(dir, ec);
  if (ec) RaiseOle(hr::kAccessDenied);
}

std::vector<TaskFolderInfo> InProcessTaskService2::GetFolders(const std::u16string& path) {
  std::u16string canon;
  fs::path dir = FolderDir(path, true, &canon);
  std::vector<TaskFolderInfo> r;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_directory()) {
      std::u16string n = NameOf(e.path());
      // The root's own backslash is left out here, or its children would start with two.
      r.push_back({n, (canon == u"\\" ? u"" : canon) + u"\\" + n});
    }
  return r;
}

// A missing folder and a missing task both give an empty path, so the callers decide whether that
// is an error. RegisterTask relies on this to tell a new task from an update.
fs::path InProcessTaskService2::TaskFile(const std::u16string& folder, const std::u16string& name) const {
  fs::path dir = FolderDir(folder, false, nullptr);
  if (dir.empty()) return {};
  return FindEntry(dir, name + u".xml", false);
}

RegisteredTaskRef InProcessTaskService2::MakeTask(const std::u16string& folderPath, const std::u16string& name) {
  return std::make_shared<InProcessRegisteredTask>(shared_from_this(), folderPath, name);
}

std::vector<RegisteredTaskRef> InProcessTaskService2::GetTasks(const std::u16string& folder, bool includeHidden) {
  std::u16string canon;
  fs::path dir = FolderDir(folder, true, &canon);
  std::vector<RegisteredTaskRef> r;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.is_directory()) continue;
    std::u16string file = NameOf(e.path());
    // The length test also drops a file called just ".xml", which would leave an empty task name.
    if (file.size() <= 4 || Lower(file.substr(file.size() - 4)) != u".xml") continue;
    std::u16string name = file.substr(0, file.size() - 4);
    // Files are opened only when hidden tasks are to be left out; otherwise the listing goes by
    // file name alone.
    if (!includeHidden) {
      try {
        if (TaskDefinition::FromXmlBytes(ReadFile(e.path())).Bool({"Settings", "Hidden"}, false)) continue;
      } catch (const EOleSysError&) {
        continue;  // a damaged file is not a task
      }
    }
    r.push_back(MakeTask(canon, name));
  }
  return r;
}

RegisteredTaskRef InProcessTaskService2::GetTask(const std::u16string& folder, const std::u16string& name) {
  // The first call raises for a missing folder and supplies the folder's stored spelling. The task
  // name is likewise taken from the file, so the caller gets the registered casing whatever it
  // typed.
  std::u16string canon;
  FolderDir(folder, true, &canon);
  fs::path f = TaskFile(folder, name);
  if (f.empty()) RaiseOle(hr::kFileNotFound);
  std::u16string file = NameOf(f);
  return MakeTask(canon, file.substr(0, file.size() - 4));
}

// What this scheduler asks of task XML, at registration and when a definition
// takes the text: that it is task XML.
static TaskDefinition ReadDefinition(const std::u16string& xml) { return TaskDefinition::FromXml(xml); }

// Parsing is the whole check: the result is dropped, nothing is stored, and an error from the
// parser goes to the caller.
void InProcessTaskService2::LoadDefinitionXml(const std::u16string& xml) { (void)ReadDefinition(xml); }

RegisteredTaskRef InProcessTaskService2::RegisterTask(const std::u16string& folder, const std::u16string& name,
                                                      const std::u16string& xml, int32_t flags,
                                                      const std::u16string& user, const std::u16string& password,
                                                      int32_t logonType) {
  // All refusals on arguments, flags, account and rights come before the file is written, so a
  // refused registration leaves an existing task untouched. Keep new checks above the write.
  std::u16string canon;
  fs::path dir = FolderDir(folder, true, &canon);
  if (!ValidName(name)) RaiseOle(hr::kInvalidName);
  TaskDefinition def = ReadDefinition(xml);
  fs::path existing = TaskFile(folder, name);
  // The two flags are independent bits: update permits replacing a task, create permits adding
  // one, and a caller that accepts either outcome sets both.
  if (!existing.empty() && !(flags & kTaskUpdate)) RaiseOle(hr::kAlreadyExists);
  if (existing.empty() && !(flags & kTaskCreate)) RaiseOle(hr::kFileNotFound);
  // Checked before the cast, so that type holds a value from 0 to 6 in the tests that follow.
  if (logonType < 0 || logonType > 6) RaiseOle(hr::kInvalidArg);
  auto type = static_cast<TTaskLogonType>(logonType);
  // A password logon needs an account and its password.
  if (type == TTaskLogonType::tltPassword && (user.empty() || password.empty() || wrongPasswords.count(password)))
    RaiseOle(hr::kLogonFailure);
  if (type == TTaskLogonType::tltGroup && user.empty() && !FindChild(def.Principal(false), "GroupId"))
    RaiseOle(hr::kInvalidArg);
  // A task that asks for the highest run level is registered only by an
  // administrator; the Task Scheduler answers anyone else "access denied".
  if (NodeText(FindChild(def.Principal(false), "RunLevel")) == u"HighestAvailable" && !IsUserAdmin())
    RaiseOle(hr::kAccessDenied);
  // Looked up without creating it, so that XML with no principal stays that way unless an account
  // or a logon type is given.
  pugi::xml_node principal = def.Principal(false);
  if (!user.empty()) {
    principal = def.Principal(true);
    // A principal names either a user or a group, so the opposite element is removed before the
    // new one is written. With an empty user argument, whatever the XML names is kept.
    if (type == TTaskLogonType::tltGroup) {
      if (auto u = FindChild(principal, "UserId")) principal.remove_child(u);
      SetNodeText(EnsureChild(principal, "GroupId"), user);
    } else {
      if (auto g = FindChild(principal, "GroupId")) principal.remove_child(g);
      SetNodeText(EnsureChild(principal, "UserId"), user);
    }
  }
  if (principal || type != TTaskLogonType::tltNone) SetLogonTypeOfPrincipal(def.Principal(true), type);

  // An update goes to the file already there, whatever casing the caller used: registering
  // "BACKUP" over "Backup.xml" rewrites that file and returns a task named "Backup".
  fs::path target = existing.empty() ? dir / PathOf(name + u".xml") : existing;
  std::u16string stored = existing.empty() ? name : NameOf(existing).substr(0, NameOf(existing).size() - 4);
  WriteFileAtomically(target, def.XmlFileBytes());
  ++registrations;
  std::u16string taskPath = (canon == u"\\" ? u"" : canon) + u"\\" + stored;
  Account& a = accounts[Lower(taskPath)];
  // An empty user keeps the account recorded earlier, but the credentials mark is set anew each
  // time, so registering again without a password clears it. Only the presence of the password is
  // kept.
  if (!user.empty()) a.user = user;
  a.credentialsStored = !password.empty();
  return MakeTask(canon, stored);
}

void InProcessTaskService2::DeleteTask(const std::u16string& folder, const std::u16string& name) {
  FolderDir(folder, true, nullptr);
  fs::path f = TaskFile(folder, name);
  if (f.empty()) RaiseOle(hr::kFileNotFound);
  std::error_code ec;
  fs::remove(f, ec);
  if (ec) RaiseOle(hr::kAccessDenied);
}

// ------------------------------------------------------------------ 1.0

struct InProcessTaskService1::WorkItemData {
  // The state of one work item, copied as a whole between the service and the open items.
  // maxRunTime is in milliseconds, so the default of 259200000 is 72 hours.
  std::u16string fileName;
  std::u16string comment, creator;
  uint32_t flags = 0, priority = 32, maxRunTime = 259200000, exitCode = 0;
  uint16_t idleMinutes = 10, deadlineMinutes = 60;
  std::vector<TaskTrigger1> triggers;
  std::u16string application, parameters, workingDirectory, account;
  bool hasAccount = false;
  std::vector<uint8_t> data;
  bool hasRun = false;
  bool saved = false;
};

// An open 1.0 work item that edits its own copy of the data. Setters change only that copy and
// mark it dirty; other holders see the changes after Save, once they activate the item again. The
// service is held by a plain pointer, so it must outlive its work items.
class InProcessWorkItem : public WorkItemPort {
 public:
  InProcessWorkItem(InProcessTaskService1* s, InProcessTaskService1::WorkItemData data)
      : s_(s), d_(std::move(data)) {}
  std::u16string Comment() override { return d_.comment; }
  void SetComment(const std::u16string& v) override { Dirty(), d_.comment = v; }
  std::u16string Creator() override { return d_.creator; }
  void SetCreator(const std::u16string& v) override { Dirty(), d_.creator = v; }
  uint32_t Flags() override { return d_.flags; }
  void SetFlags(uint32_t v) override { Dirty(), d_.flags = v; }
  uint32_t Priority() override { return d_.priority; }
  void SetPriority(uint32_t v) override {
    // Tested before Dirty, so a refused value leaves both the item and its dirty mark unchanged.
    if (v != 32 && v != 64 && v != 128 && v != 256) RaiseOle(hr::kInvalidArg);
    Dirty(), d_.priority = v;
  }
  uint32_t MaxRunTime() override { return d_.maxRunTime; }
  void SetMaxRunTime(uint32_t ms) override { Dirty(), d_.maxRunTime = ms; }
  void IdleWait(uint16_t& i, uint16_t& dl) override { i = d_.idleMinutes, dl = d_.deadlineMinutes; }
  void SetIdleWait(uint16_t i, uint16_t dl) override { Dirty(), d_.idleMinutes = i, d_.deadlineMinutes = dl; }
  bool IsDirty() override { return dirty_; }
  uint32_t ExitCode() override { return d_.exitCode; }
  int32_t Status() override {
    // The order decides: the disabled flag, the same bit that Run refuses, wins over missing
    // triggers, and whether the item has run matters only after both.
    if (d_.flags & 4) return 0x41302;
    if (d_.triggers.empty()) return 0x41305;
    return d_.hasRun ? 0x41300 : 0x41303;
  }
  SystemTime MostRecentRunTime() override { return {}; }
  SystemTime NextRunTime() override { return {}; }
  std::vector<SystemTime> GetRunTimes(const SystemTime&, const SystemTime*, uint16_t) override { return {}; }
  uint16_t TriggerCount() override { return static_cast<uint16_t>(d_.triggers.size()); }
  TaskTrigger1 GetTrigger(uint16_t i) override {
    if (i >= d_.triggers.size()) RaiseOle(hr::kInvalidArg);
    return d_.triggers[i];
  }
  void SetTrigger(uint16_t i, const TaskTrigger1& t) override {
    if (i >= d_.triggers.size() || t.TriggerType > 7) RaiseOle(hr::kInvalidArg);
    Dirty(), d_.triggers[i] = t;
  }
  // The new trigger goes at the end and its index is returned, to be filled in through SetTrigger.
  uint16_t CreateTrigger() override {
    Dirty();
    TaskTrigger1 t;
    d_.triggers.push_back(t);
    return static_cast<uint16_t>(d_.triggers.size() - 1);
  }
  void DeleteTrigger(uint16_t i) override {
    if (i >= d_.triggers.size()) RaiseOle(hr::kInvalidArg);
    // Later triggers move down by one, so a caller removing several should go from the highest
    // index to the lowest.
    Dirty(), d_.triggers.erase(d_.triggers.begin() + i);
  }
  // A short description in the form of the system's (en-US).
  std::u16string TriggerString(uint16_t i) override {
    const TaskTrigger1 t = GetTrigger(i);
    char time[16], date[16], text[96];
    // Twelve-hour clock: hour 0 shows as 12 AM, 12 as 12 PM, and 13:05 as "1:05 PM".
    std::snprintf(time, sizeof time, "%d:%02d %s", t.wStartHour % 12 == 0 ? 12 : t.wStartHour % 12, t.wStartMinute,
                  t.wStartHour < 12 ? "AM" : "PM");
    std::snprintf(date, sizeof date, "%d/%d/%04d", t.wBeginMonth, t.wBeginDay, t.wBeginYear);
    switch (t.TriggerType) {
      case 0: std::snprintf(text, sizeof text, "At %s on %s", time, date); break;
      case 1:
        std::snprintf(text, sizeof text, "At %s every %d days, starting %s", time, t.Type.Daily_.DaysInterval, date);
        break;
      case 2:
        std::snprintf(text, sizeof text, "At %s every %d weeks, starting %s", time, t.Type.Weekly_.WeeksInterval, date);
        break;
      case 5: std::snprintf(text, sizeof text, "Run when idle"); break;
      case 6: std::snprintf(text, sizeof text, "At system startup"); break;
      case 7: std::snprintf(text, sizeof text, "At logon"); break;
      default: std::snprintf(text, sizeof text, "At %s monthly, starting %s", time, date); break;
    }
    return Utf8ToUtf16(text);
  }
  void Run() override {
    if (d_.flags & 4) RaiseOle(hr::kTaskDisabled);
    d_.hasRun = true;
    // The run is also marked on the service's stored item, since d_ is only a copy and Run does
    // not save. An item that was never saved has no entry there, and only the copy is marked.
    if (auto it = s_->items_.find(Lower(d_.fileName)); it != s_->items_.end()) it->second->hasRun = true;
  }
  void Terminate() override { RaiseOle(hr::kNotRunning); }
  // With a file name, only the part after the last slash or backslash counts: "C:\x\Job.job" is
  // stored as "Job.job" under the key "job.job". An empty argument keeps the current name. Saving
  // under another name adds an entry and leaves the old one in place.
  void Save(const std::u16string& file) override {
    if (!file.empty()) {
      std::u16string name = file.substr(file.find_last_of(u"\\/") == std::u16string::npos ? 0
                                                                                           : file.find_last_of(u"\\/") + 1);
      d_.fileName = name;
    }
    // Set before the copy is made, so that the stored item carries the mark as well.
    d_.saved = true;
    s_->items_[Lower(d_.fileName)] = std::make_shared<InProcessTaskService1::WorkItemData>(d_);
    dirty_ = false;
  }
  std::u16string CurFile() override { return u"C:\\windows\\Tasks\\" + d_.fileName; }
  std::u16string ApplicationName() override { return d_.application; }
  void SetApplicationName(const std::u16string& v) override { Dirty(), d_.application = v; }
  std::u16string Parameters() override { return d_.parameters; }
  void SetParameters(const std::u16string& v) override { Dirty(), d_.parameters = v; }
  std::u16string WorkingDirectory() override { return d_.workingDirectory; }
  void SetWorkingDirectory(const std::u16string& v) override { Dirty(), d_.workingDirectory = v; }
  std::u16string AccountInformation() override {
    // hasAccount tells an account that was never set, which raises, from one set to an empty
    // string, which is a valid answer.
    if (!d_.hasAccount) RaiseOle(static_cast<int32_t>(0x8004130F));  // SCHED_E_ACCOUNT_INFORMATION_NOT_SET
    return d_.account.empty() ? u"" : d_.account;
  }
  // The password is checked for presence only and kept nowhere.
  void SetAccountInformation(const std::u16string& account, const std::u16string& password, bool hasPassword) override {
    // A named account needs a password, and a password that is passed must not be empty. An empty
    // account with no password is accepted.
    if (!account.empty() && !hasPassword) RaiseOle(hr::kInvalidArg);
    if (hasPassword && password.empty()) RaiseOle(hr::kLogonFailure);
    Dirty(), d_.account = account, d_.hasAccount = true;
  }
  std::vector<uint8_t> WorkItemData() override { return d_.data; }
  void SetWorkItemData(const std::vector<uint8_t>& data) override {
    if (data.size() > 65535) RaiseOle(hr::kInvalidArg);
    Dirty(), d_.data = data;
  }
  void EditWorkItem() override { RaiseOle(hr::kNotImpl); }

 private:
  void Dirty() { dirty_ = true; }
  InProcessTaskService1* s_;
  InProcessTaskService1::WorkItemData d_;
  bool dirty_ = false;
};

InProcessTaskService1::InProcessTaskService1() = default;
InProcessTaskService1::~InProcessTaskService1() = default;

std::vector<std::u16string> InProcessTaskService1::Enum() {
  if (!connected_) RaiseOle(hr::kFail);
  std::vector<std::u16string> r;
  // The map keys are lowercased, so the names come from the items, which keep their original
  // casing.
  for (auto& [k, v] : items_) r.push_back(v->fileName);
  return r;
}

// Gives null instead of raising, both for an unknown item and for a name that does not end in
// .job. The work item gets a copy of the stored data, so two activations of one name are edited
// independently.
std::unique_ptr<WorkItemPort> InProcessTaskService1::Activate(const std::u16string& name) {
  auto it = items_.find(Lower(TTaskScheduler::AddJobExtension(name)));
  if (it == items_.end() || Lower(name.size() >= 4 ? name.substr(name.size() - 4) : name) != u".job") return nullptr;
  return std::make_unique<InProcessWorkItem>(this, *it->second);
}

// The item is not in the service yet: Enum and Activate find it only after its first Save, and
// dropping it before then leaves no trace.
std::unique_ptr<WorkItemPort> InProcessTaskService1::NewWorkItem(const std::u16string& name) {
  if (!ValidName(name)) RaiseOle(hr::kInvalidName);
  if (items_.count(Lower(name))) RaiseOle(static_cast<int32_t>(0x80070050));  // ERROR_FILE_EXISTS
  WorkItemData d;
  d.fileName = name;
  return std::make_unique<InProcessWorkItem>(this, d);
}

void InProcessTaskService1::Delete(const std::u16string& name) {
  if (!items_.erase(Lower(name))) RaiseOle(hr::kFileNotFound);
}

// Leading backslashes are stripped, so "\\PC" and "PC" are the same. An empty name means this
// computer, and any name other than computer_ or localhost is refused as unavailable.
void InProcessTaskService1::SetTargetComputer(const std::u16string& name) {
  std::u16string n = name;
  while (!n.empty() && n[0] == u'\\') n.erase(0, 1);
  if (!n.empty() && Lower(n) != Lower(computer_) && Lower(n) != u"localhost")
    RaiseOle(static_cast<int32_t>(0x800706BA));
}

SchedulerPorts MakeInProcessPorts(const fs::path& root) {
  SchedulerPorts p;
  // This service has to be owned by a shared pointer, because MakeTask calls shared_from_this.
  // Only it uses root; the 1.0 items live in memory and vanish with their service.
  p.v2 = std::make_shared<InProcessTaskService2>(root);
  p.v1 = std::make_shared<InProcessTaskService1>();
  p.service = std::make_shared<InProcessSchedulerService>();
  p.vistaOrLater = true;
  return p;
}

}  // namespace vr::tasks
