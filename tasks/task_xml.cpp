/*
 * Keeps a Task Scheduler definition as a pugixml document and reads and edits it in place, so
 * elements this code does not know survive a load and save. ParseTask checks incoming XML; the
 * accessors then walk paths of local names down from the Task root. Writers go through
 * EnsureChild, which creates missing elements in schema order. Serialize produces the text for the
 * XML output methods. Node handles given out point into the definition's own document and last
 * only as long as that document and the node do.
 */
#include "tasks/task_xml.hpp"

#include <cstring>
#include <sstream>

#include "platform/strings.hpp"
#include "tasks/task_errors.hpp"

namespace vr::tasks {

namespace {

// The Task Scheduler schema's element order, by parent. A new element goes
// before the first existing sibling that comes later in its parent's list.
const std::vector<std::vector<const char*>>& OrderLists() {
  static const std::vector<std::vector<const char*>> lists = {
      {"RegistrationInfo", "Triggers", "Principals", "Settings", "Data", "Actions"},
      {"URI", "SecurityDescriptor", "Source", "Date", "Author", "Version", "Description", "Documentation"},
      {"AllowStartOnDemand", "RestartOnFailure", "MultipleInstancesPolicy", "DisallowStartIfOnBatteries",
       "StopIfGoingOnBatteries", "AllowHardTerminate", "StartWhenAvailable", "NetworkProfileName",
       "RunOnlyIfNetworkAvailable", "WakeToRun", "Enabled", "Hidden", "DeleteExpiredTaskAfter", "IdleSettings",
       "NetworkSettings", "ExecutionTimeLimit", "Priority", "RunOnlyIfIdle", "UseUnifiedSchedulingEngine",
       "DisallowStartOnRemoteAppSession", "MaintenanceSettings", "Volatile"},
      {"Duration", "WaitTimeout", "StopOnIdleEnd", "RestartOnIdle"},
      {"Interval", "Count"},
      {"UserId", "LogonType", "GroupId", "DisplayName", "RunLevel", "ProcessTokenSidType", "RequiredPrivileges"},
      {"Enabled", "StartBoundary", "EndBoundary", "Repetition", "ExecutionTimeLimit", "Subscription", "UserId",
       "Delay", "RandomDelay", "PeriodOfOccurrence", "NumberOfOccurrences", "MatchingElement", "ValueQueries",
       "StateChange", "ScheduleByDay", "ScheduleByWeek", "ScheduleByMonth", "ScheduleByMonthDayOfWeek"},
      {"Interval", "Duration", "StopAtDurationEnd"},
      {"WeeksInterval", "DaysOfWeek"},
      {"DaysOfMonth", "Months"},
      {"Weeks", "DaysOfWeek", "Months"},
      {"Command", "Arguments", "WorkingDirectory"},
      {"Server", "Subject", "To", "Cc", "Bcc", "ReplyTo", "From", "HeaderFields", "Body", "Attachments"},
      {"Title", "Body"},
      {"ClassId", "Data"},
  };
  return lists;
}

int IndexIn(const std::vector<const char*>& list, const std::string& name) {
  for (size_t i = 0; i < list.size(); ++i)
    if (name == list[i]) return static_cast<int>(i);
  return -1;
}

// The order list that fits the parent best: the one holding the new name and
// most of the existing children's names.
const std::vector<const char*>* ListFor(const pugi::xml_node& parent, const std::string& name) {
  const std::vector<const char*>* best = nullptr;
  int bestScore = -1;
  for (const auto& list : OrderLists()) {
    if (IndexIn(list, name) < 0) continue;
    int score = 0;
    for (auto c = parent.first_child(); c; c = c.next_sibling())
      if (c.type() == pugi::node_element && IndexIn(list, LocalName(c)) >= 0) ++score;
    if (score > bestScore) {
      best = &list;
      bestScore = score;
    }
  }
  return best;
}

// The result includes the colon, so it can be put straight before a local name: "t:Task" gives
// "t:", and an unprefixed name gives an empty string.
std::string Prefix(const pugi::xml_node& n) {
  const char* name = n.name();
  const char* colon = std::strchr(name, ':');
  return colon ? std::string(name, colon + 1) : std::string();
}

[[noreturn]] void Malformed(const std::string& detail) {
  throw EOleSysError(hr::kMalformedXml, HResultText(hr::kMalformedXml) + u" " + Utf8ToUtf16(detail));
}

// Comments are kept so that they survive a load and save, and whitespace is kept where it is an
// element's only content. The declaration becomes a node too, which Serialize has to skip.
constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_comments | pugi::parse_declaration;

std::unique_ptr<pugi::xml_document> ParseTask(const void* data, size_t size, pugi::xml_encoding enc) {
  auto doc = std::make_unique<pugi::xml_document>();
  pugi::xml_parse_result r = doc->load_buffer(data, size, kParseOptions, enc);
  if (!r) Malformed(std::string(r.description()) + " at offset " + std::to_string(r.offset) + ".");
  pugi::xml_node root = doc->document_element();
  if (!root || LocalName(root) != "Task") Malformed("The root element is not Task.");
  // Task XML is a few levels deep; a document nested far deeper is no task and
  // would only make the tree walks that follow deep.
  int depth = 0;
  // Visits the tree without recursion, so a very deep document cannot exhaust the stack during the
  // check itself. The root has depth 0, and a node at depth 201 is refused.
  for (pugi::xml_node n = root; n;) {
    if (n.first_child()) {
      n = n.first_child();
      if (++depth > 200) Malformed("The elements are nested too deeply.");
      continue;
    }
    // Climbs until a node has a next sibling, undoing one level of depth per step. Stopping at the
    // root keeps the walk from moving on to comments that follow the Task element.
    while (n && n != root && !n.next_sibling()) {
      n = n.parent();
      --depth;
    }
    if (!n || n == root) break;
    n = n.next_sibling();
  }
  return doc;
}

struct StringWriter : pugi::xml_writer {
  std::string out;
  // pugixml may deliver its output in several pieces, so each call has to append.
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// The bytes returned are UTF-8 whatever encodingName says; the name only fills in the declaration.
// Xml passes "UTF-16" because it converts the result to UTF-16 afterwards.
std::string Serialize(const pugi::xml_document& doc, const char* encodingName) {
  StringWriter w;
  w.out = std::string("<?xml version=\"1.0\" encoding=\"") + encodingName + "\"?>\n";
  for (auto n = doc.first_child(); n; n = n.next_sibling()) {
    // A fresh declaration is already in the output; printing the loaded one as well would make the
    // XML malformed.
    if (n.type() == pugi::node_declaration) continue;
    n.print(w, "  ", pugi::format_default, pugi::encoding_utf8);
  }
  return w.out;
}

bool IsIgnorableText(const pugi::xml_node& n) {
  if (n.type() != pugi::node_pcdata && n.type() != pugi::node_cdata) return false;
  for (const char* p = n.value(); *p; ++p)
    if (!(*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) return false;
  return true;
}

// Builds a path such as "/Task/Triggers" for difference messages by climbing through the parents.
// The climb ends at the document node, which is not an element.
std::string Where(const pugi::xml_node& n) {
  std::string path;
  for (auto p = n; p && p.type() == pugi::node_element; p = p.parent()) path = "/" + std::string(p.name()) + path;
  return path.empty() ? "/" : path;
}

}  // namespace

std::string LocalName(const pugi::xml_node& n) {
  const char* name = n.name();
  const char* colon = std::strchr(name, ':');
  return colon ? std::string(colon + 1) : std::string(name);
}

// Compares names without their prefix, so "t:Settings" is found as "Settings". A null parent has
// no children and yields a null node, which lets lookups be chained without tests in between.
pugi::xml_node FindChild(const pugi::xml_node& parent, const char* localName) {
  for (auto c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && LocalName(c) == localName) return c;
  return {};
}

pugi::xml_node EnsureChild(pugi::xml_node parent, const char* localName) {
  if (auto c = FindChild(parent, localName)) return c;
  // The new element takes its parent's prefix and so lands in the same namespace.
  std::string name = Prefix(parent) + localName;
  const auto* list = ListFor(parent, localName);
  if (list) {
    int mine = IndexIn(*list, localName);
    for (auto c = parent.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      int theirs = IndexIn(*list, LocalName(c));
      // Adding Triggers (index 1) to a Task holding RegistrationInfo (0) and Actions (5) inserts
      // it before Actions. Siblings missing from the list have index -1 and are passed over. If
      // none comes later, the element is appended.
      if (theirs > mine) return parent.insert_child_before(name.c_str(), c);
    }
  }
  return parent.append_child(name.c_str());
}

std::u16string NodeText(const pugi::xml_node& n) { return Utf8ToUtf16(n.text().get()); }

void SetNodeText(pugi::xml_node n, const std::u16string& value) {
  // Keep the element itself; replace its text content only.
  if (value.empty()) {
    for (auto c = n.first_child(); c;) {
      // Fetched before the removal, because a removed node can no longer lead to its sibling.
      auto next = c.next_sibling();
      if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) n.remove_child(c);
      c = next;
    }
    return;
  }
  n.text().set(Utf16ToUtf8(value).c_str());
}

// The comparison is case-sensitive after trimming: "True" or an empty text yields the default.
bool ParseXmlBool(const std::u16string& text, bool def) {
  auto t = TrimCtl(std::u16string_view(text));
  if (t == u"true" || t == u"1") return true;
  if (t == u"false" || t == u"0") return false;
  return def;
}

TaskDefinition::TaskDefinition() : doc_(std::make_unique<pugi::xml_document>()) {
  auto task = doc_->append_child("Task");
  task.append_attribute("version") = "1.2";
  // With the default namespace on the root, the unprefixed elements added later belong to the task
  // namespace as well.
  task.append_attribute("xmlns") = kTaskNamespace;
}

TaskDefinition::TaskDefinition(const TaskDefinition& other) : doc_(std::make_unique<pugi::xml_document>()) {
  // A pugixml document cannot be copied by assignment; reset makes a deep copy, so the two
  // definitions share no nodes.
  doc_->reset(*other.doc_);
}

TaskDefinition& TaskDefinition::operator=(const TaskDefinition& other) {
  // reset clears the target first, so without the test a self-assignment would wipe the document.
  // Handles into the old content are invalid after an assignment.
  if (this != &other) doc_->reset(*other.doc_);
  return *this;
}

// Moving passes on the pointer only, so node handles stay valid and now belong to the new owner.
// The source is left without a document and must be given one by a move, or be destroyed, before
// anything else is done with it.
TaskDefinition::TaskDefinition(TaskDefinition&&) noexcept = default;
TaskDefinition& TaskDefinition::operator=(TaskDefinition&&) noexcept = default;
TaskDefinition::~TaskDefinition() = default;

TaskDefinition TaskDefinition::FromXml(const std::u16string& xml) {
  TaskDefinition d;
  std::string utf8 = Utf16ToUtf8(xml);
  // The text is already UTF-8 here even if its declaration says UTF-16, so the encoding is stated
  // rather than detected. load_buffer copies the data, so the local string may go away.
  d.doc_ = ParseTask(utf8.data(), utf8.size(), pugi::encoding_utf8);
  return d;
}

TaskDefinition TaskDefinition::FromXmlBytes(const std::string& bytes) {
  TaskDefinition d;
  // Raw file bytes may come in different encodings, so pugixml detects which one from the content.
  d.doc_ = ParseTask(bytes.data(), bytes.size(), pugi::encoding_auto);
  return d;
}

std::u16string TaskDefinition::Xml() const { return Utf8ToUtf16(Serialize(*doc_, "UTF-16")); }
std::string TaskDefinition::XmlUtf8() const { return Serialize(*doc_, "UTF-8"); }

std::string TaskDefinition::XmlFileBytes() const {
  std::u16string text = Xml();
  // Byte order mark for little-endian UTF-16, matching the loop below, which writes the low byte
  // first. A line feed becomes the bytes 0D 00 0A 00.
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    if (c == u'\n') {  // CRLF line ends, as exported files have
      out += '\r';
      out += '\0';
    }
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

pugi::xml_node TaskDefinition::Root() const { return doc_->document_element(); }

// The default applies only when an element on the path is missing. An element that exists but is
// empty returns an empty text.
std::u16string TaskDefinition::Text(std::initializer_list<const char*> path, const std::u16string& def) const {
  pugi::xml_node n = Root();
  for (const char* p : path) {
    n = FindChild(n, p);
    if (!n) return def;
  }
  return NodeText(n);
}

void TaskDefinition::SetText(std::initializer_list<const char*> path, const std::u16string& value) {
  // Writing what is already there (an empty text counts as a missing element)
  // leaves the XML as it was.
  if (Text(path) == value) {
    pugi::xml_node e = Root();
    for (const char* p : path) e = e ? FindChild(e, p) : e;
    // An existing element with equal text needs no change, and an empty value does not create a
    // missing element.
    if (e || value.empty()) return;
  }
  pugi::xml_node n = Root();
  // Creates each missing level on the way: for Settings, Hidden it first places Settings among the
  // root's children, then Hidden inside it.
  for (const char* p : path) n = EnsureChild(n, p);
  SetNodeText(n, value);
}

bool TaskDefinition::Bool(std::initializer_list<const char*> path, bool def) const {
  pugi::xml_node n = Root();
  for (const char* p : path) {
    n = FindChild(n, p);
    if (!n) return def;
  }
  return ParseXmlBool(NodeText(n), def);
}

void TaskDefinition::SetBool(std::initializer_list<const char*> path, bool value) {
  // The comparison in SetText is textual, so an existing "1" set to true is rewritten as "true".
  SetText(path, value ? u"true" : u"false");
}

// Removes the last element of the path with its content and leaves its parents, even if now empty.
// A path that does not exist is no error. The path must name at least one element, or the root
// itself would go.
void TaskDefinition::Remove(std::initializer_list<const char*> path) {
  pugi::xml_node n = Root();
  for (const char* p : path) {
    n = FindChild(n, p);
    if (!n) return;
  }
  n.parent().remove_child(n);
}

// Although const, this changes the document when create is set, since constness does not extend
// through doc_. Without create, a missing element gives a null node. Only the first Principal is
// used.
pugi::xml_node TaskDefinition::Principal(bool create) const {
  pugi::xml_node ps = FindChild(Root(), "Principals");
  if (!ps) {
    if (!create) return {};
    ps = EnsureChild(Root(), "Principals");
  }
  pugi::xml_node p = FindChild(ps, "Principal");
  if (!p && create) {
    p = ps.append_child((Prefix(ps) + "Principal").c_str());
    // The Context attribute that AddAction writes refers to this id, so the two values must stay
    // the same.
    p.append_attribute("id") = "Author";
  }
  return p;
}

// Returns handles in document order, skipping comments. The vector is a snapshot, so removing a
// trigger while looping over it does not disturb the loop.
std::vector<pugi::xml_node> TaskDefinition::Triggers() const {
  std::vector<pugi::xml_node> r;
  for (auto c = FindChild(Root(), "Triggers").first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) r.push_back(c);
  return r;
}

pugi::xml_node TaskDefinition::AddTrigger(const char* elementName) {
  pugi::xml_node ts = EnsureChild(Root(), "Triggers");
  // Appends rather than using EnsureChild, because a task may hold several triggers of the same
  // kind.
  return ts.append_child((Prefix(ts) + elementName).c_str());
}

// Works directly on the handle, so it must refer to a trigger that is still in the document.
void TaskDefinition::RemoveTrigger(pugi::xml_node trigger) { trigger.parent().remove_child(trigger); }

std::vector<pugi::xml_node> TaskDefinition::Actions() const {
  std::vector<pugi::xml_node> r;
  for (auto c = FindChild(Root(), "Actions").first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) r.push_back(c);
  return r;
}

pugi::xml_node TaskDefinition::AddAction(const char* elementName) {
  pugi::xml_node as = FindChild(Root(), "Actions");
  if (!as) {
    as = EnsureChild(Root(), "Actions");
    // Set only on an Actions element created here; an existing one keeps its own Context.
    as.append_attribute("Context") = "Author";
  }
  return as.append_child((Prefix(as) + elementName).c_str());
}

void TaskDefinition::RemoveAction(pugi::xml_node action) {
  // Only one of this definition's actions, found by handle without looking into
  // it: a handle of an action removed before refers to memory the document may
  // have given to another node.
  for (pugi::xml_node a : Actions())
    if (a == action) {
      a.parent().remove_child(a);
      return;
    }
  // Reached for a null handle, an action already removed or one from another definition; the
  // document is unchanged.
  RaiseOle(hr::kInvalidArg);
}

// Returns the first difference found, or an empty string when the trees match. Names are compared
// with their prefixes, so "t:Task" and "Task" differ.
std::string XmlDifference(const pugi::xml_node& a, const pugi::xml_node& b) {
  if (std::strcmp(a.name(), b.name()) != 0)
    return "element " + Where(a) + " differs from " + Where(b);
  // Attributes, in any order.
  size_t na = 0, nb = 0;
  for (auto at = a.first_attribute(); at; at = at.next_attribute()) {
    ++na;
    auto other = b.attribute(at.name());
    if (!other) return "attribute " + std::string(at.name()) + " of " + Where(a) + " is missing";
    if (std::strcmp(at.value(), other.value()) != 0)
      return "attribute " + std::string(at.name()) + " of " + Where(a) + ": \"" + at.value() + "\" != \"" +
             other.value() + "\"";
  }
  for (auto at = b.first_attribute(); at; at = at.next_attribute()) ++nb;
  // The first loop found each attribute of a in b, so a different count means that b has extra
  // ones.
  if (na != nb) return "attributes of " + Where(a) + " differ";
  // Children, skipping formatting whitespace and the declaration.
  auto next = [](pugi::xml_node n) {
    while (n && (IsIgnorableText(n) || n.type() == pugi::node_declaration)) n = n.next_sibling();
    return n;
  };
  auto ca = next(a.first_child()), cb = next(b.first_child());
  while (ca && cb) {
    // Plain text and CDATA are different node types, so they differ here even with the same
    // characters. Comments take part in the comparison too.
    if (ca.type() != cb.type()) return "content of " + Where(a) + " differs";
    if (ca.type() == pugi::node_element) {
      std::string d = XmlDifference(ca, cb);
      if (!d.empty()) return d;
    } else if (std::strcmp(ca.value(), cb.value()) != 0) {
      return "text of " + Where(a) + ": \"" + ca.value() + "\" != \"" + cb.value() + "\"";
    }
    ca = next(ca.next_sibling());
    cb = next(cb.next_sibling());
  }
  // The loop ends once either side runs out, so whatever remains on the other side is the
  // difference.
  if (ca) return Where(a) + " has more content: " + (ca.type() == pugi::node_element ? ca.name() : ca.value());
  if (cb) return Where(b) + " lacks content: " + (cb.type() == pugi::node_element ? cb.name() : cb.value());
  return {};
}

}  // namespace vr::tasks
