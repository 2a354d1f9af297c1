// Task XML: a task definition kept as its XML tree (pugixml underneath), so that
// what the library does not know (elements, attributes, comments, trigger kinds)
// is kept exactly as read, and text is changed only where a property is written.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace vr::tasks {

inline constexpr char kTaskNamespace[] = "http://schemas.microsoft.com/windows/2004/02/mit/task";

// Element helpers over local names (a namespace prefix is ignored).
std::string LocalName(const pugi::xml_node& n);
pugi::xml_node FindChild(const pugi::xml_node& parent, const char* localName);
// Finds or creates the child, placing a new one by the schema's element order.
pugi::xml_node EnsureChild(pugi::xml_node parent, const char* localName);
std::u16string NodeText(const pugi::xml_node& n);
void SetNodeText(pugi::xml_node n, const std::u16string& value);
// Reads a Boolean element ("true"/"1" and "false"/"0"); a missing element gives def.
bool ParseXmlBool(const std::u16string& text, bool def);

class TaskDefinition {
 public:
  TaskDefinition();  // a new, empty task of the 1.2 schema
  TaskDefinition(const TaskDefinition& other);
  TaskDefinition& operator=(const TaskDefinition& other);
  TaskDefinition(TaskDefinition&&) noexcept;
  TaskDefinition& operator=(TaskDefinition&&) noexcept;
  ~TaskDefinition();

  // Raises EOleSysError (malformed task XML) when the text is not task XML.
  static TaskDefinition FromXml(const std::u16string& xml);
  static TaskDefinition FromXmlBytes(const std::string& bytes);  // any BOM / UTF-8 / UTF-16

  std::u16string Xml() const;        // with an encoding="UTF-16" declaration
  std::string XmlUtf8() const;       // with an encoding="UTF-8" declaration
  std::string XmlFileBytes() const;  // UTF-16LE with BOM, as the Task Scheduler exports

  pugi::xml_node Root() const;  // the Task element

  // Element text along a path of local names from the Task element, e.g.
  // {"Settings", "IdleSettings", "Duration"}. Missing gives `def`.
  std::u16string Text(std::initializer_list<const char*> path, const std::u16string& def = {}) const;
  void SetText(std::initializer_list<const char*> path, const std::u16string& value);
  bool Bool(std::initializer_list<const char*> path, bool def) const;
  void SetBool(std::initializer_list<const char*> path, bool value);
  void Remove(std::initializer_list<const char*> path);

  pugi::xml_node Principal(bool create) const;  // Principals/Principal (the first)
  std::vector<pugi::xml_node> Triggers() const;
  pugi::xml_node AddTrigger(const char* elementName);
  void RemoveTrigger(pugi::xml_node trigger);
  std::vector<pugi::xml_node> Actions() const;
  pugi::xml_node AddAction(const char* elementName);
  void RemoveAction(pugi::xml_node action);

 private:
  std::unique_ptr<pugi::xml_document> doc_;
};

// Compares two XML texts as trees: element names, attributes (any order) and
// text (whitespace-only text between elements ignored). Empty when equal, else a
// description of the first difference.
std::string XmlDifference(const pugi::xml_node& a, const pugi::xml_node& b);

}  // namespace vr::tasks
