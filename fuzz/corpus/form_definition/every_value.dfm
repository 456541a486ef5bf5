object Form1: TForm1
  Left = -12
  Scale = 1.5e3
  Caption = 'It''s '#1050#1077'st' + 'avin'
  Font.Style = [fsBold, fsItalic]
  Empty = []
  Color = clWhite
  Glyph.Data = {
    0A0B0C0D
    EEFF}
  object Panel1: TPanel
    object Inner: TLabel
      Caption = #9'tab'
    end
  end
end
