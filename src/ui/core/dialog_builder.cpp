/*
 * Turns layout text, or a name the resource loader resolves, into a control tree. Create strips a
 * UTF-8 BOM and leading whitespace to decide between text and name, then rejects oversized or too
 * deeply nested text before handing a NUL-terminated copy to rapidxml. A top-level Window element
 * applies its attributes to the paint manager and registers its Font and Default children on it;
 * its other element children become roots. Any other top element is the only root. Builder
 * recurses through each root, and every failure returns nullptr with a reason left in error_.
 */
#include "ui/core/dialog_builder.h"

#include <rapidxml/rapidxml.hpp>

#include <mutex>
#include <vector>

#include "ui/core/attributes.h"
#include "ui/core/container.h"
#include "ui/core/control.h"
#include "ui/core/control_factory.h"
#include "ui/core/paint_manager.h"

namespace ui {
namespace {

// 4 << 20 is 4,194,304 bytes; larger layouts are refused before any scan or parse.
constexpr size_t kMaxLayoutBytes = 4u << 20;
// Bounds both the pre-parse scan and Build's recursion; roots start at depth 1.
constexpr int kMaxDepth = 200;

// Allocated once and never freed, so the slot outlives static destruction.
ResourceLoader& LoaderSlot() {
  static ResourceLoader& loader = *new ResourceLoader;
  return loader;
}

// Upper bound of the element nesting of `text`, so a hostile layout cannot
// exhaust the stack of the (recursive) parser or of the builder.
int NestingBound(const std::string& text) {
  // Worked example: "<a><b/></a>" raises depth to 1 at a and 2 at b, the "/>" drops it back to 1,
  // "</a>" to 0, so it returns 2.
  int depth = 0;
  int deepest = 0;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    if (text[i] != '<') {
      ++i;
      continue;
    }
    ++i;
    if (i < n && text[i] == '/') {
      // Stray closing tags clamp at zero instead of going negative.
      depth = depth > 0 ? depth - 1 : 0;
      while (i < n && text[i] != '>') ++i;
      continue;
    }
    // Tags opening with '!' or '?' (comments, declarations, processing instructions) add no depth.
    const bool element = i < n && text[i] != '!' && text[i] != '?';
    if (element) deepest = std::max(deepest, ++depth);
    // A '>' inside a quoted attribute value does not end the tag.
    char quote = 0;
    char last = 0;
    while (i < n) {
      const char c = text[i++];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        // A self-closing tag undoes the increment it just made.
        if (element && last == '/') depth = depth > 0 ? depth - 1 : 0;
        break;
      }
      last = c;
    }
  }
  return deepest;
}

// A missing attribute and an empty one both give an empty view.
std::string_view Attr(rapidxml::xml_node<>* node, const char* name) {
  rapidxml::xml_attribute<>* a = node->first_attribute(name);
  return a ? std::string_view(a->value(), a->value_size()) : std::string_view();
}

void ApplyWindow(rapidxml::xml_node<>* node, PaintManager& pm) {
  // Unknown attribute names are ignored; each known one is parsed and passed straight to the
  // manager.
  for (auto* a = node->first_attribute(); a; a = a->next_attribute()) {
    const std::string_view name(a->name(), a->name_size());
    const std::string_view value(a->value(), a->value_size());
    if (name == "size") {
      const Size s = ParseSize(value);
      pm.SetInitSize(s.cx, s.cy);
    } else if (name == "caption") {
      pm.SetCaptionRect(ParseRect(value));
    } else if (name == "sizebox") {
      pm.SetSizeBox(ParseRect(value));
    } else if (name == "roundcorner") {
      const Size s = ParseSize(value);
      pm.SetRoundCorner(s.cx, s.cy);
    } else if (name == "mininfo") {
      const Size s = ParseSize(value);
      pm.SetMinInfo(s.cx, s.cy);
    } else if (name == "maxinfo") {
      const Size s = ParseSize(value);
      pm.SetMaxInfo(s.cx, s.cy);
    }
  }
}

class Builder {
 public:
  // Callback and manager may each be null; both are borrowed for one Create call.
  Builder(IDialogBuilderCallback* cb, PaintManager* pm) : cb_(cb), pm_(pm) {}

  // Builds the control of one element (and its subtree); nullptr when the
  // element names no control.
  Control* Build(rapidxml::xml_node<>* node, int depth) {
    const std::string element(node->name(), node->name_size());
    // Registered names win; the callback is asked only when no factory exists.
    Control* c = CreateControlByName(element);
    if (!c && cb_) c = cb_->CreateControl(element);
    if (!c) return nullptr;
    if (pm_) {
      // The element's Default list goes first so its own attributes override it.
      if (const std::string* list = pm_->GetDefaultAttributeList(element)) {
        c->ApplyAttributeList(*list);
      }
    }
    for (auto* a = node->first_attribute(); a; a = a->next_attribute()) {
      c->SetAttribute(std::string_view(a->name(), a->name_size()),
                      std::string_view(a->value(), a->value_size()));
    }
    // At kMaxDepth the control is kept but its subtree is dropped without an error.
    if (c->TakesChildren() && depth < kMaxDepth) AddChildren(node, c, depth + 1);
    return c;
  }

  void AddChildren(rapidxml::xml_node<>* node, Control* box, int depth) {
    for (auto* child = node->first_node(); child; child = child->next_sibling()) {
      if (child->type() != rapidxml::node_element) continue;
      if (Control* c = Build(child, depth)) {
        // A child belongs to the builder until the box accepts it, so a refused one is deleted
        // here.
        if (!box->AddChild(c)) delete c;
      }
    }
  }

 private:
  IDialogBuilderCallback* cb_;
  PaintManager* pm_;
};

}  // namespace

// With an empty loader every name lookup in Create fails with "layout not found".
void SetResourceLoader(ResourceLoader loader) { LoaderSlot() = std::move(loader); }

const ResourceLoader& GetResourceLoader() { return LoaderSlot(); }

Control* CreateBuiltinControl(std::string_view e) { return CreateControlByName(e); }

Control* DialogBuilder::Create(std::string_view xmlOrName, IDialogBuilderCallback* callback,
                               PaintManager* manager, Container* parent) {
  error_.clear();
  std::string text;
  // Stripped before the whitespace scan so a BOM followed by '<' still counts as layout text.
  if (xmlOrName.substr(0, 3) == "\xEF\xBB\xBF") xmlOrName.remove_prefix(3);
  size_t lead = 0;
  while (lead < xmlOrName.size() && (xmlOrName[lead] == ' ' || xmlOrName[lead] == '\t' ||
                                     xmlOrName[lead] == '\r' || xmlOrName[lead] == '\n')) {
    ++lead;
  }
  if (lead < xmlOrName.size() && xmlOrName[lead] == '<') {
    text = xmlOrName;
  } else {
    // The builder's own loader takes priority over the global one.
    const ResourceLoader& loader = loader_ ? loader_ : GetResourceLoader();
    std::optional<std::string> found;
    if (loader) found = loader(std::string(xmlOrName));
    if (!found) {
      error_ = "layout not found: " + std::string(xmlOrName);
      return nullptr;
    }
    text = std::move(*found);
  }
  // A BOM at the start of the loader's output is removed too.
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  if (text.size() > kMaxLayoutBytes) {
    error_ = "layout too large";
    return nullptr;
  }
  if (NestingBound(text) > kMaxDepth) {
    error_ = "layout nested too deeply";
    return nullptr;
  }
  // rapidxml parses in place, so it needs a writable, NUL-terminated copy that outlives every node
  // used below.
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  rapidxml::xml_document<> doc;
  try {
    doc.parse<rapidxml::parse_default>(buffer.data());
  } catch (const rapidxml::parse_error& e) {
    error_ = std::string("malformed layout: ") + e.what();
    return nullptr;
  }
  rapidxml::xml_node<>* top = doc.first_node();
  while (top && top->type() != rapidxml::node_element) top = top->next_sibling();
  if (!top) {
    error_ = "layout has no element";
    return nullptr;
  }
  Builder builder(callback, manager);
  std::vector<rapidxml::xml_node<>*> controls;
  if (std::string_view(top->name(), top->name_size()) == "Window") {
    if (manager) ApplyWindow(top, *manager);
    for (auto* n = top->first_node(); n; n = n->next_sibling()) {
      if (n->type() != rapidxml::node_element) continue;
      const std::string_view name(n->name(), n->name_size());
      if (name == "Font") {
        if (!manager) continue;
        FontSpec f;
        f.name = Attr(n, "name");
        const std::string_view size = Attr(n, "size");
        if (!size.empty()) f.size = ParseInt(size);
        f.bold = ParseBool(Attr(n, "bold"));
        f.italic = ParseBool(Attr(n, "italic"));
        f.underline = ParseBool(Attr(n, "underline"));
        const std::string_view id = Attr(n, "id");
        // Example on a fresh builder: a Font with id 5 is stored as 5 and moves the counter to 1;
        // a following Font without an id becomes 1. The counter persists across Create calls on
        // the same builder.
        manager->AddFont(id.empty() ? next_font_id_ : ParseInt(id), f);
        ++next_font_id_;
      } else if (name == "Default") {
        if (manager) manager->AddDefaultAttributeList(Attr(n, "name"), Attr(n, "value"));
      } else {
        controls.push_back(n);
      }
    }
  } else {
    controls.push_back(top);
  }
  Control* first = nullptr;
  for (rapidxml::xml_node<>* n : controls) {
    // Roots that name no control are skipped together with their children.
    Control* c = builder.Build(n, 1);
    if (!c) continue;
    if (parent) {
      // A root the parent refuses is deleted and the next root is tried.
      if (!parent->Add(c)) {
        delete c;
        continue;
      }
      if (!first) first = c;
    } else {
      // Without a parent only one root can be returned.
      first = c;
      break;
    }
  }
  // Also reached when every root was skipped or refused.
  if (!first) error_ = "layout has no control";
  return first;
}

}  // namespace ui
