<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>TBoardLink</name>
    <message numerus="yes">
        <source>%1 of %n bytes sent</source>
        <translation>
            <numerusform>%1 of %n byte sent</numerusform>
            <numerusform>%1 of %n bytes sent</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>the text is too long for the board: its board string has %1, the board takes at most %n; the text was not sent</source>
        <translation>
            <numerusform>the text is too long for the board: its board string has %1, the board takes at most %n; the text was not sent</numerusform>
            <numerusform>the text is too long for the board: its board string has %1, the board takes at most %n; the text was not sent</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n bytes</source>
        <comment>a board string&apos;s size</comment>
        <translation>
            <numerusform>%n byte</numerusform>
            <numerusform>%n bytes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>the text is too long, the board takes at most %n bytes</source>
        <translation>
            <numerusform>the text is too long, the board takes at most %n byte</numerusform>
            <numerusform>the text is too long, the board takes at most %n bytes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>the transfer was cut off, %1 of %n bytes arrived</source>
        <translation>
            <numerusform>the transfer was cut off, %1 of %n byte arrived</numerusform>
            <numerusform>the transfer was cut off, %1 of %n bytes arrived</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TEditForm</name>
    <message numerus="yes">
        <source>Sending to the board, %1: %2 of %n bytes.</source>
        <translation>
            <numerusform>Sending to the board, %1: %2 of %n byte.</numerusform>
            <numerusform>Sending to the board, %1: %2 of %n bytes.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The board took %n bytes.</source>
        <translation>
            <numerusform>The board took %n byte.</numerusform>
            <numerusform>The board took %n bytes.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Sent: %n bytes.</source>
        <translation>
            <numerusform>Sent: %n byte.</numerusform>
            <numerusform>Sent: %n bytes.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Stopped: %1 of %n bytes.</source>
        <translation>
            <numerusform>Stopped: %1 of %n byte.</numerusform>
            <numerusform>Stopped: %1 of %n bytes.</numerusform>
        </translation>
    </message>
</context>
</TS>
