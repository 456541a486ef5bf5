object F: TForm1
  Caption = 'К'
end
