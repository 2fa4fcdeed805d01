// The axis presets of the seven graph types: ranges, grid, bold and minor lines, and tick values.
//
// The panel loader applies the preset of a graph's element name right after creating the graph and
// before sizing it, so the labels that setPreferredSize makes come from these lists. The presets
// are fixed in code. GUI thread only (it writes the graph's fields).
#pragma once

class RZ4Graph;

/// Applies the preset named typeName ("GEQGraph", "RTAGraph", "CompressorGraph", "LimiterGraph",
/// "PEQGraph", "CrossoverGraph", "ZRNGraph"; exact, case-sensitive): sets logX, xMin, xMax,
/// logY = false, yMin, yMax and appends to the value lists. It never empties a list first, so a
/// second call doubles every list. Any other name (or a null graph or name) changes nothing.
void _ticksForGraphType(RZ4Graph* graph, char const* typeName);
