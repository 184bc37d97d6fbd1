#pragma once
// The readable source of a skin: an XML document.
//
//   <skin name="Talkmesh_1.0" devices="">
//     <resolution width="240" height="320"/>
//     <picturefile name="button"/>            the picture list, in order
//     <fontdesc text="12 1 0 0 Tahoma"/>       the font list, in order
//     <form name="FormMain">                   kind = the name up to the first "."
//       <point name="Size" x="240" y="268"/>
//       <auto control="btnOk" class="Auto.Button"/>
//       <control name="btnOk"> properties </control>
//     </form>
//     <global name="Colors"> properties </global>
//     <style name="PushButton" use="..."> properties </style>
//   </skin>
//
// A style holds properties that forms, controls, globals and later styles take with
// use="STYLE ..." (styles defined earlier in the file, applied in order); an element's own
// properties replace inherited ones of the same kind and name. Styles exist only in the source:
// the compiled skin holds each element's resulting properties, so the dumper writes none.
// Properties: <int name value/>, <point name x y/>, <string name value/>,
// <color name r g b a/>, <font name text/> (a listed font description) and
// <picture name file points="8 numbers" stretch="0|1"/> (a listed picture; the points are the
// source's top-left, the inner top-left, the inner bottom-right and the source's bottom-right).
// The calling thread must have initialised COM.
#include "tools/skin/skin_source.h"

#include <string>

namespace skin_tools {

bool parse_skin_xml(const std::u16string& text, SkinSource& out, std::string& error);
std::u16string write_skin_xml(const SkinSource& source);

std::u16string from_utf8(const std::string& text);
std::string to_utf8(const std::u16string& text);

} // namespace skin_tools
