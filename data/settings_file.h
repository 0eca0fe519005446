#pragma once

class LineList;
class OperatorSettings;
class SettingsFields;

/// Copies the fourteen lines of the settings list into the fields. Lines are taken by number
/// and their keys cut by length, whatever bytes they hold; a missing line reads as empty.
void ApplySettings(const LineList& settings, SettingsFields& fields);

/// Writes the fields into the fourteen lines. Put never adds a line, so a shorter list keeps
/// its length and the values whose lines are missing are not stored.
void storeSettings(const OperatorSettings& fields, LineList& settings);

/// Gives the fields the values they hold when the bot starts, before any settings file.
void applyStartValues(SettingsFields& fields);
